// The RAM base from the boot loader's device tree.
#pragma once

#include <stdint.h>

extern "C" {
// The RAM base the tree's memory nodes describe, or guess when the tree
// gives no usable answer. Runs before the global offset table is fixed up:
// it must use no global.
uint32_t memory_base_from_tree(uint32_t guess, const void *tree);
}
