#include "broken_trees.h"

#include <gtest/gtest.h>
#include <libfdt.h>

#include "common/byte_order.h"

void set_property_length(std::vector<uint8_t> &tree, const char *path, const char *name,
                         uint32_t length)
{
    const int node = fdt_path_offset(tree.data(), path);
    ASSERT_GE(node, 0) << path;
    const void *property = fdt_get_property(tree.data(), node, name, nullptr);
    ASSERT_NE(property, nullptr) << name;
    store_be32((uint8_t *)property + 4, length);
}

void unterminate_reservations(std::vector<uint8_t> &tree)
{
    const int count = fdt_num_mem_rsv(tree.data());
    ASSERT_GE(count, 0);
    uint8_t *terminator = tree.data() + fdt_off_mem_rsvmap(tree.data()) + 16 * count;
    store_be32(terminator + 12, 0x1000);
}
