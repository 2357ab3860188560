// The structure check against small trees made by libfdt and then broken
// one field at a time. Each tree sits in a heap block of exactly its total
// size, so the sanitizer sees any read past it.
#include "common/device_tree_check.h"

#include "common/byte_order.h"

#include <gtest/gtest.h>
#include <libfdt.h>

#include <cstring>
#include <functional>
#include <vector>

namespace {

using bytes = std::vector<uint8_t>;

// Bounds-checked: a broken case must not write outside its tree.
void put_be32(bytes &tree, uint32_t at, uint32_t value)
{
    tree.at(at + 3);
    store_be32(&tree.at(at), value);
}

uint32_t get_be32(const bytes &tree, uint32_t at)
{
    tree.at(at + 3);
    return load_be32(&tree.at(at));
}

// A root with cell counts, a memory node, "/chosen" and two reservations,
// packed as a boot loader would hand it over.
bytes sample_tree()
{
    bytes tree(4096);
    void *t = tree.data();
    EXPECT_EQ(fdt_create_empty_tree(t, int(tree.size())), 0);
    EXPECT_EQ(fdt_add_mem_rsv(t, 0x80000000, 0x1000), 0);
    EXPECT_EQ(fdt_add_mem_rsv(t, 0x90000000, 0x2000), 0);
    const uint8_t one[4] = {0, 0, 0, 1};
    fdt_setprop(t, 0, "#address-cells", one, 4);
    fdt_setprop(t, 0, "#size-cells", one, 4);
    const int memory = fdt_add_subnode(t, 0, "memory@80000000");
    fdt_setprop_string(t, memory, "device_type", "memory");
    const uint8_t reg[8] = {0x80, 0, 0, 0, 0x10, 0, 0, 0};
    fdt_setprop(t, memory, "reg", reg, 8);
    const int chosen = fdt_add_subnode(t, 0, "chosen");
    fdt_setprop_string(t, chosen, "bootargs", "console=ttyAMA0");
    EXPECT_EQ(fdt_pack(t), 0);
    tree.resize(fdt_totalsize(t));
    return tree;
}

// Header fields by byte offset.
const uint32_t TOTAL = 4, OFF_STRUCT = 8, OFF_STRINGS = 12, OFF_RSVMAP = 16, VERSION = 20,
               LAST_COMP = 24, SIZE_STRINGS = 32, SIZE_STRUCT = 36;

uint32_t struct_start(const bytes &t)
{
    return get_be32(t, OFF_STRUCT);
}
uint32_t struct_end(const bytes &t)
{
    return get_be32(t, OFF_STRUCT) + get_be32(t, SIZE_STRUCT);
}

// Offset in the tree of a property's tag.
uint32_t property_tag(const bytes &t, const char *path, const char *name)
{
    const int node = fdt_path_offset(t.data(), path);
    EXPECT_GE(node, 0) << path;
    const void *p = fdt_get_property(t.data(), node, name, nullptr);
    EXPECT_NE(p, nullptr) << name;
    return uint32_t(static_cast<const uint8_t *>(p) - t.data());
}

// Offset in the tree of a node's BEGIN_NODE tag.
uint32_t node_tag(const bytes &t, const char *path)
{
    const int node = fdt_path_offset(t.data(), path);
    EXPECT_GE(node, 0) << path;
    return struct_start(t) + uint32_t(node);
}

// Offset of the last tag: FDT_END in a packed tree.
uint32_t end_tag(const bytes &t)
{
    return struct_end(t) - 4;
}

// A tree around a structure block given word by word: a version 17
// header (or an older version), an empty reservation map, the block, the
// strings "name".
bytes raw_tree(const std::vector<uint32_t> &words, uint32_t version = 17)
{
    const char strings[] = "name";
    const uint32_t reserve = 40, structure = reserve + 16, size = uint32_t(4 * words.size());
    bytes t(structure + size + sizeof strings);
    put_be32(t, 0, 0xd00dfeed);
    put_be32(t, TOTAL, uint32_t(t.size()));
    put_be32(t, OFF_STRUCT, structure);
    put_be32(t, OFF_STRINGS, structure + size);
    put_be32(t, OFF_RSVMAP, reserve);
    put_be32(t, VERSION, version);
    put_be32(t, LAST_COMP, version < 16 ? version : 16);
    put_be32(t, SIZE_STRINGS, sizeof strings);
    put_be32(t, SIZE_STRUCT, size);
    for (size_t i = 0; i < words.size(); i++)
        put_be32(t, structure + 4 * uint32_t(i), words[i]);
    std::memcpy(&t[structure + size], strings, sizeof strings);
    return t;
}

tree_fault check(const bytes &tree)
{
    // Exactly the tree's bytes, nothing after them.
    std::vector<uint8_t> copy(tree);
    copy.shrink_to_fit();
    return check_device_tree(copy.data());
}

struct breakage {
    const char *what;
    std::function<void(bytes &)> apply;
    tree_fault expected;
};

TEST(DeviceTreeCheck, BrokenTreesAreRefusedForTheirFault)
{
    // clang-format off
    const breakage cases[] = {
        {"negative property length (-12)",
         [](bytes &t) { put_be32(t, property_tag(t, "/memory@80000000", "reg") + 4, 0xfffffff4); },
         tree_fault::property_length},
        {"negative property length (-1)",
         [](bytes &t) { put_be32(t, property_tag(t, "/", "#size-cells") + 4, 0xffffffff); },
         tree_fault::property_length},
        {"length one past the structure block",
         [](bytes &t) {
             const uint32_t tag = property_tag(t, "/chosen", "bootargs");
             put_be32(t, tag + 4, struct_end(t) - (tag + 12) + 1);
         },
         tree_fault::property_length},
        {"length to the block's end leaves no FDT_END",
         [](bytes &t) {
             const uint32_t tag = property_tag(t, "/chosen", "bootargs");
             put_be32(t, tag + 4, struct_end(t) - (tag + 12));
         },
         tree_fault::no_end},
        {"structure block off a 4-byte boundary",
         [](bytes &t) {
             put_be32(t, OFF_STRUCT, struct_start(t) + 2);
             put_be32(t, SIZE_STRUCT, get_be32(t, SIZE_STRUCT) - 4);
         },
         tree_fault::tag_alignment},
        {"property header cut by the block's end",
         [](bytes &t) { put_be32(t, SIZE_STRUCT, property_tag(t, "/chosen", "bootargs") + 8 - struct_start(t)); },
         tree_fault::tag_outside},
        {"node name cut by the block's end",
         [](bytes &t) { put_be32(t, SIZE_STRUCT, node_tag(t, "/chosen") + 6 - struct_start(t)); },
         tree_fault::tag_outside},
        {"root closed early: a property outside any node",
         [](bytes &t) {
             // The first property becomes END_NODE and NOPs.
             const uint32_t tag = property_tag(t, "/", "#address-cells");
             put_be32(t, tag, 2);
             for (uint32_t at = tag + 4; at < tag + 16; at += 4)
                 put_be32(t, at, 4);
         },
         tree_fault::nesting},
        {"last END_NODE missing: FDT_END inside the root",
         [](bytes &t) { put_be32(t, end_tag(t) - 4, 4); },
         tree_fault::nesting},
        {"one END_NODE too many",
         [](bytes &t) {
             // chosen's last property becomes an END_NODE, then NOPs.
             const uint32_t tag = property_tag(t, "/chosen", "bootargs");
             put_be32(t, tag, 2);
             for (uint32_t at = tag + 4; at < end_tag(t) - 8; at += 4)
                 put_be32(t, at, 4);
         },
         tree_fault::nesting},
        {"a second root node",
         [](bytes &t) {
             // FDT_END becomes a node without a name, END_NODE, FDT_END.
             const uint32_t end = end_tag(t);
             t.resize(t.size() + 12);
             put_be32(t, TOTAL, uint32_t(t.size()));
             put_be32(t, SIZE_STRUCT, get_be32(t, SIZE_STRUCT) + 12);
             const uint32_t strings = get_be32(t, OFF_STRINGS);
             const uint32_t strings_size = get_be32(t, SIZE_STRINGS);
             std::memmove(&t[strings + 12], &t[strings], strings_size);
             put_be32(t, OFF_STRINGS, strings + 12);
             put_be32(t, end, 1);
             put_be32(t, end + 4, 0);
             put_be32(t, end + 8, 2);
             put_be32(t, end + 12, 9);
         },
         tree_fault::nesting},
        {"FDT_END missing", [](bytes &t) { put_be32(t, end_tag(t), 4); }, tree_fault::no_end},
        {"structure size short of FDT_END",
         [](bytes &t) { put_be32(t, SIZE_STRUCT, get_be32(t, SIZE_STRUCT) - 4); },
         tree_fault::no_end},
        {"unknown tag", [](bytes &t) { put_be32(t, node_tag(t, "/chosen"), 0xffffffff); }, tree_fault::unknown_tag},
        {"name offset at the strings block's end",
         [](bytes &t) { put_be32(t, property_tag(t, "/chosen", "bootargs") + 8, get_be32(t, SIZE_STRINGS)); },
         tree_fault::property_name},
        {"name offset far outside",
         [](bytes &t) { put_be32(t, property_tag(t, "/", "#address-cells") + 8, 0x80000000); },
         tree_fault::property_name},
        {"reservation map without its terminating entry",
         [](bytes &t) {
             // The terminator gets a size: the entries run into the structure block.
             const uint32_t rsv = get_be32(t, OFF_RSVMAP);
             put_be32(t, rsv + 2 * 16 + 12, 0x1000);
         },
         tree_fault::reservation_map},
        {"reservation map at the tree's end",
         [](bytes &t) { put_be32(t, OFF_RSVMAP, get_be32(t, TOTAL) - 8); },
         tree_fault::reservation_map},
        {"bad magic", [](bytes &t) { t[0] ^= 1; }, tree_fault::header},
        {"total size below the header", [](bytes &t) { put_be32(t, TOTAL, 24); }, tree_fault::header},
        {"total size above 2 GiB", [](bytes &t) { put_be32(t, TOTAL, 0x80000000); }, tree_fault::header},
        {"version 1", [](bytes &t) { put_be32(t, VERSION, 1); }, tree_fault::header},
        {"structure block past the end",
         [](bytes &t) { put_be32(t, SIZE_STRUCT, get_be32(t, TOTAL)); },
         tree_fault::header},
        {"structure offset past the end",
         [](bytes &t) { put_be32(t, OFF_STRUCT, 0xfffffff0); },
         tree_fault::header},
        {"strings block past the end",
         [](bytes &t) { put_be32(t, SIZE_STRINGS, get_be32(t, TOTAL) - get_be32(t, OFF_STRINGS) + 1); },
         tree_fault::header},
        {"reservation map inside the header", [](bytes &t) { put_be32(t, OFF_RSVMAP, 8); }, tree_fault::header},
    };
    // clang-format on
    ASSERT_EQ(check(sample_tree()), tree_fault::none);
    ASSERT_EQ(check(raw_tree({1, 0, 3, 0, 0, 2, 9})), tree_fault::none)
        << "root with an empty property";
    // Structure blocks given tag by tag (1 BEGIN_NODE and an empty name,
    // 2 END_NODE, 3 PROP length name, 4 NOP, 9 FDT_END).
    // clang-format off
    const struct {
        const char *what;
        std::vector<uint32_t> words;
        tree_fault expected;
    } raw_cases[] = {
        {"FDT_END alone: no root", {9}, tree_fault::nesting},
        {"a property after the root", {1, 0, 2, 3, 0, 0, 9}, tree_fault::nesting},
        {"END_NODE before the root", {2, 1, 0, 1, 0, 2, 9}, tree_fault::nesting},
        {"a property before the root", {3, 0, 0, 1, 0, 2, 9}, tree_fault::nesting},
        {"nothing after the root", {1, 0, 2, 4}, tree_fault::no_end},
    };
    // clang-format on
    for (const auto &c : raw_cases)
        EXPECT_EQ(int(check(raw_tree(c.words))), int(c.expected)) << c.what;

    for (const breakage &c : cases) {
        bytes tree = sample_tree();
        c.apply(tree);
        EXPECT_EQ(int(check(tree)), int(c.expected)) << c.what;
    }
}

TEST(DeviceTreeCheck, SoundTreesPass)
{
    const std::function<void(bytes &)> variants[] = {
        [](bytes &) {},
        // NOPs where a property was, as libfdt leaves them.
        [](bytes &t) {
            ASSERT_EQ(fdt_nop_property(t.data(), fdt_path_offset(t.data(), "/chosen"), "bootargs"),
                      0);
        },
        // The last string's terminating byte is a valid (empty) name.
        [](bytes &t) {
            put_be32(t, property_tag(t, "/chosen", "bootargs") + 8, get_be32(t, SIZE_STRINGS) - 1);
        },
        // Version 16 states no structure size: the block runs to the end.
        [](bytes &t) {
            put_be32(t, VERSION, 16);
            put_be32(t, LAST_COMP, 16);
            put_be32(t, SIZE_STRUCT, 0xffffffff);
        },
        // A property value that ends right before END_NODE.
        [](bytes &t) { ASSERT_EQ(fdt_setprop(t.data(), 0, "empty", nullptr, 0), 0); },
    };
    for (const auto &variant : variants) {
        bytes tree = sample_tree();
        tree.resize(tree.size() + 64);
        put_be32(tree, TOTAL, uint32_t(tree.size()));
        fdt_open_into(tree.data(), tree.data(), int(tree.size()));
        variant(tree);
        EXPECT_EQ(int(check(tree)), int(tree_fault::none));
    }

    // Before version 16 a value of 8 bytes or more starts on an 8-byte
    // boundary: a word of padding after the name offset here.
    EXPECT_EQ(int(check(raw_tree({1, 0, 3, 8, 0, 0, 0x11111111, 0x12345678, 2, 9}, 3))),
              int(tree_fault::none));
    EXPECT_EQ(int(check(raw_tree({1, 0, 3, 8, 0, 0x11111111, 0x12345678, 2, 9}, 16))),
              int(tree_fault::none));

    bytes empty(256);
    ASSERT_EQ(fdt_create_empty_tree(empty.data(), int(empty.size())), 0);
    EXPECT_EQ(int(check(empty)), int(tree_fault::none)) << "a root without properties";
}

TEST(DeviceTreeCheck, ReadsAtAnyAlignment)
{
    const bytes tree = sample_tree();
    for (size_t skew = 1; skew < 4; skew++) {
        std::vector<uint8_t> storage(tree.size() + skew);
        std::memcpy(storage.data() + skew, tree.data(), tree.size());
        EXPECT_EQ(int(check_device_tree(storage.data() + skew)), int(tree_fault::none)) << skew;
    }
}

} // namespace
