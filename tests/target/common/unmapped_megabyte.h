// Opt-in for target test programs: the MMU on with the whole address space
// mapped flat in 1 MiB sections, except one megabyte left unmapped. Any
// access to that megabyte faults, so a buffer that ends where it begins
// catches reads past its end as well as writes (with install_fault_report,
// the fault ends the test with a message). Caches stay off.
#pragma once

#include <stdint.h>

// table: 16 KiB, 16 KiB-aligned, for the translation table; hole: a 1 MiB-
// aligned address.
void map_all_but_one_megabyte(uint32_t *table, uint32_t hole);
