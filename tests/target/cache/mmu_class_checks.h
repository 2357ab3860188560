// The checks every MMU class shares: enable at several kernel_dest
// placements (control bits, TTBR0/DACR/TTBCR, the 4096 section entries),
// then clean and disable with a pattern written through the caches.
#pragma once

#include "tests/target/cache/cache_test.h"

// Plain values only: a pointer in a constant initialiser would be a
// link-time address, and the program runs wherever it was loaded.
struct MmuClass {
    cache_row::Row rows[12]; // rows the program's cores take, ended by none
    uint32_t attributes;     // 0x1e before ARMv7, 0x0e on ARMv7
    uint32_t on_sets;        // control bits enable must set
    uint32_t on_clears;      // control bits enable must clear (preset first)
    uint32_t off_clears;     // control bits disable must clear
    uint32_t dacr;
    bool sets_ttbcr; // enable programs TTBCR (ARMv7 class)
    bool flush_has_always_steps;
};

int run_mmu_class_checks(const MmuClass &mmu, const char *program);

// Expected entry i of section_map for a table at `table` with code in the
// MiB `code_mib` (the window begins at the first MiB boundary at or above
// the table's 256 KiB boundary; it ends at 4 GiB at the latest).
uint32_t expected_section(uint32_t i, uint32_t table, uint32_t code_mib, uint32_t attributes);
// Compares all 4096 entries; prints the first few that differ.
void check_section_map(uint32_t table, uint32_t code_mib, uint32_t attributes, const char *what);
