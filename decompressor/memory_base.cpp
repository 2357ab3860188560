// The RAM base from the memory nodes of the boot loader's device tree.
// Runs before the global offset table is fixed up and BSS is cleared: no
// globals, only the stack and pc-relative constants.
#include "decompressor/memory_base.h"

#include "common/byte_order.h"
#include "common/device_tree_check.h"
#include "common/string.h"

#include <libfdt.h>

extern "C" uint32_t root_cell_count(const void *tree, const char *name)
{
    const int root = fdt_path_offset(tree, "/");
    if (root < 0)
        return 1;
    int length;
    const void *value = fdt_getprop(tree, root, name, &length);
    if (!value || length <= 3)
        return 1;
    return load_be32(value);
}

extern "C" uint32_t memory_base_from_tree(uint32_t guess, const void *tree)
{
    if (!tree)
        return guess;
    // A legacy tag list or anything else: not a flattened device tree. Read
    // bytewise: the pointer has not been checked for alignment yet.
    const uint8_t *magic = static_cast<const uint8_t *>(tree);
    if (magic[0] != 0xd0 || magic[1] != 0x0d || magic[2] != 0xfe || magic[3] != 0xed)
        return guess;
    // A structure that could keep libfdt's walk from ending, or lead it
    // outside the tree, is unusable like any other.
    if (check_device_tree(tree) != tree_fault::none)
        return guess;

    const uint32_t address_cells = root_cell_count(tree, "#address-cells");
    const uint32_t size_cells = root_cell_count(tree, "#size-cells");
    // Counts above 2 cannot be read; counts of 0 leave no start or no size
    // in an entry. Either way the tree cannot say where RAM is.
    if (address_cells > 2 || size_cells > 2 || address_cells == 0 || size_cells == 0)
        return guess;

    int node = fdt_next_node(tree, -1, nullptr);
    if (node < 0)
        return guess;
    const uint32_t cells = address_cells + size_cells;
    uint32_t lowest = 0;
    bool seen = false;

    for (; node >= 0; node = fdt_next_node(tree, node, nullptr)) {
        const char *type = static_cast<const char *>(
            fdt_getprop(tree, node, "device_type", nullptr));
        if (!type || strcmp(type, "memory") != 0)
            continue;
        int length;
        const uint8_t *ranges = static_cast<const uint8_t *>(
            fdt_getprop(tree, node, "dravo,usable-memory", &length));
        if (!ranges)
            ranges = static_cast<const uint8_t *>(fdt_getprop(tree, node, "reg", &length));
        if (!ranges)
            continue;
        const uint32_t whole_cells = uint32_t(length >> 2);
        if (length < 0 || cells > whole_cells)
            continue;

        for (uint32_t at = 0; at + cells <= whole_cells; at += cells) {
            const uint8_t *entry = ranges + 4 * at;
            const uint8_t *size_at = entry + 4 * address_cells;
            const uint64_t size = size_cells == 2
                                      ? uint64_t(load_be32(size_at)) << 32 | load_be32(size_at + 4)
                                      : load_be32(size_at);
            if (size == 0)
                continue;
            // Ranges at or above 4 GiB do not count.
            if (address_cells == 2 && load_be32(entry) != 0)
                continue;
            const uint32_t start = load_be32(entry + 4 * (address_cells - 1));
            if (start <= guess && guess < uint64_t(start) + size)
                return guess;
            if (!seen || start < lowest)
                lowest = start;
            seen = true;
        }
    }

    // No range, or a lowest start with no 2 MiB boundary above it below
    // 4 GiB: the tree does not give a usable base.
    if (!seen || lowest > 0xffe00000u)
        return guess;
    return ((lowest - 1) | 0x1fffff) + 1;
}
