// The kernel's device tree before the exit: a copy of the source tree (or a
// new empty one) with the boot facts under "/chosen".
#pragma once

#include <stdint.h>

// The four memory-map properties, written first as all-ones placeholders
// of their final widths so that they can later be patched in place.
#define CHOSEN_MMAP_START     "dravo,uefi-mmap-start"
#define CHOSEN_MMAP_SIZE      "dravo,uefi-mmap-size"
#define CHOSEN_MMAP_DESC_SIZE "dravo,uefi-mmap-desc-size"
#define CHOSEN_MMAP_DESC_VER  "dravo,uefi-mmap-desc-ver"

// The firmware's device-tree table when its header is valid (its total
// size goes to *size), else null. The tree stays the firmware's.
void *tree_from_config_table(uint32_t *size);

// Fills the tree_size bytes at tree: the source copied in (or an empty
// tree with two-cell addresses and sizes), the reserve map emptied,
// "/chosen" with bootargs, initrd, system table and placeholders, then
// packed. false after printing the step's own message, if it has one.
bool build_kernel_tree(void *tree, uint32_t tree_size, const void *source_tree,
                       uint32_t source_size, const char *cmdline, uint64_t initrd_addr,
                       uint64_t initrd_size);
