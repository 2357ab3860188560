// The RAM base from the boot loader's device tree.
#pragma once

#include <stdint.h>

extern "C" {
// The RAM base the tree's memory nodes describe, or guess when the pointer
// is null or the tree gives no usable answer. Runs before the global offset
// table is fixed up: it uses no global.
uint32_t memory_base_from_tree(uint32_t guess, const void *tree);
// The root node's cell count named by the property, 1 when the root, the
// property or its first 4 bytes are missing.
uint32_t root_cell_count(const void *tree, const char *name);
}
