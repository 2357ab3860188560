#include "decompressor/memory_base.h"

#include <gtest/gtest.h>
#include <libfdt.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

using cells = std::vector<uint32_t>;

struct Property {
    std::string name;
    std::vector<uint8_t> value;
};

Property be_cells(const std::string &name, const cells &values)
{
    Property p{name, {}};
    for (uint32_t v : values)
        for (int shift = 24; shift >= 0; shift -= 8)
            p.value.push_back(uint8_t(v >> shift));
    return p;
}

Property text(const std::string &name, const std::string &value)
{
    Property p{name, std::vector<uint8_t>(value.begin(), value.end())};
    p.value.push_back(0);
    return p;
}

Property raw(const std::string &name, std::initializer_list<uint8_t> bytes)
{
    return {name, bytes};
}

struct Node {
    std::string name;
    std::vector<Property> properties;
    std::vector<Node> children;
};

// Builds a tree with libfdt's sequential writer; the buffer is 8-byte
// aligned, plus an offset for the misalignment case.
class Tree {
public:
    explicit Tree(const Node &root, size_t misalign = 0) : storage_(8192 + 16), misalign_(misalign)
    {
        void *fdt = data();
        EXPECT_EQ(fdt_create(fdt, 8192), 0);
        EXPECT_EQ(fdt_finish_reservemap(fdt), 0);
        add(fdt, root);
        EXPECT_EQ(fdt_finish(fdt), 0);
    }
    void *data() { return reinterpret_cast<uint8_t *>(storage_.data()) + misalign_; }
    uint8_t *bytes() { return static_cast<uint8_t *>(data()); }

private:
    static void add(void *fdt, const Node &node)
    {
        EXPECT_EQ(fdt_begin_node(fdt, node.name.c_str()), 0);
        for (const auto &p : node.properties)
            EXPECT_EQ(fdt_property(fdt, p.name.c_str(), p.value.data(), int(p.value.size())), 0);
        for (const auto &child : node.children)
            add(fdt, child);
        EXPECT_EQ(fdt_end_node(fdt), 0);
    }
    std::vector<uint64_t> storage_;
    size_t misalign_;
};

Node memory(const std::string &name, const std::vector<Property> &properties)
{
    return {name, properties, {}};
}

Node root_with(cells address, cells size, const std::vector<Node> &children)
{
    std::vector<Property> props;
    if (!address.empty())
        props.push_back(be_cells("#address-cells", address));
    if (!size.empty())
        props.push_back(be_cells("#size-cells", size));
    return {"", props, children};
}

const Property kMemoryType = text("device_type", "memory");

struct Case {
    const char *what;
    Node root;
    uint32_t guess;
    uint32_t expected;
};

TEST(MemoryBaseFromTree, MemoryNodesConfirmOrReplaceTheGuess)
{
    const Case cases[] = {
        {"guess inside the range",
         root_with(
             {1}, {1},
             {memory("memory@40000000", {kMemoryType, be_cells("reg", {0x40000000, 0x8000000})})}),
         0x40000000, 0x40000000},
        {"guess below the range",
         root_with({1}, {1},
                   {memory("memory", {kMemoryType, be_cells("reg", {0x40000000, 0x8000000})})}),
         0x38000000, 0x40000000},
        {"start 1 MiB past 2 MiB rounds up",
         root_with({1}, {1},
                   {memory("memory", {kMemoryType, be_cells("reg", {0x40100000, 0x100000})})}),
         0x38000000, 0x40200000},
        {"guess at the range end is outside",
         root_with({1}, {1},
                   {memory("memory", {kMemoryType, be_cells("reg", {0x80100000, 0x7f00000})})}),
         0x88000000, 0x80200000},
        {"inside wins over a lower range",
         root_with({1}, {1},
                   {memory("m", {kMemoryType,
                                 be_cells("reg", {0x20000000, 0x1000, 0x60000000, 0x10000000})})}),
         0x68000000, 0x68000000},
        {"lowest of two nodes, in any order",
         root_with({1}, {1},
                   {memory("a", {kMemoryType, be_cells("reg", {0x90000000, 0x100000})}),
                    memory("b", {kMemoryType, be_cells("reg", {0x60000000, 0x100000})})}),
         0x40000000, 0x60000000},
        {"64-bit cells: a range reaching 4 GiB holds every guess above its start",
         root_with({2}, {2}, {memory("m", {kMemoryType, be_cells("reg", {0, 0x80000000, 1, 0})})}),
         0xf8000000, 0xf8000000},
        {"high address cell set: ignored",
         root_with({2}, {2},
                   {memory("m", {kMemoryType, be_cells("reg", {1, 0x00000000, 0, 0x1000000})})}),
         0x08000000, 0x08000000},
        {"size 0 ignored",
         root_with(
             {1}, {1},
             {memory("m", {kMemoryType, be_cells("reg", {0x10000000, 0, 0x30000000, 0x1000})})}),
         0x08000000, 0x30000000},
        {"usable-memory preferred over reg",
         root_with(
             {1}, {1},
             {memory("m", {kMemoryType, be_cells("dravo,usable-memory", {0x48100000, 0x1000000}),
                           be_cells("reg", {0x40000000, 0x10000000})})}),
         0x40000000, 0x48200000},
        {"too short usable-memory hides reg",
         root_with({2}, {1},
                   {memory("m", {kMemoryType, be_cells("dravo,usable-memory", {0x48000000}),
                                 be_cells("reg", {0, 0x20000000, 0x1000})})}),
         0x08000000, 0x08000000},
        {"trailing bytes of reg ignored",
         root_with({1}, {1},
                   {memory("m", {kMemoryType, be_cells("reg", {0x30000000, 0x1000, 0x10000000})})}),
         0x08000000, 0x30000000},
        {"no device_type: not memory",
         root_with({1}, {1}, {memory("memory", {be_cells("reg", {0x30000000, 0x1000})})}),
         0x08000000, 0x08000000},
        {"device_type memory-x: not memory",
         root_with({1}, {1},
                   {memory("m", {text("device_type", "memory-x"),
                                 be_cells("reg", {0x30000000, 0x1000})})}),
         0x08000000, 0x08000000},
        {"memory node at any depth",
         root_with(
             {1}, {1},
             {{"soc", {}, {memory("ram", {kMemoryType, be_cells("reg", {0x30000000, 0x1000})})}}}),
         0x08000000, 0x30000000},
        {"address cells 3: the guess",
         root_with({3}, {1},
                   {memory("m", {kMemoryType, be_cells("reg", {0, 0, 0x30000000, 0x1000})})}),
         0x08000000, 0x08000000},
        {"size cells 3: the guess",
         root_with({1}, {3},
                   {memory("m", {kMemoryType, be_cells("reg", {0x30000000, 0, 0, 0x1000})})}),
         0x08000000, 0x08000000},
        {"missing cell counts are 1",
         root_with({}, {}, {memory("m", {kMemoryType, be_cells("reg", {0x30000000, 0x1000})})}),
         0x08000000, 0x30000000},
        {"2-byte #address-cells counts as 1",
         {"",
          {raw("#address-cells", {0, 2}), be_cells("#size-cells", {1})},
          {memory("m", {kMemoryType, be_cells("reg", {0x30000000, 0x1000})})}},
         0x08000000,
         0x30000000},
        {"cell count 0: the guess",
         root_with({0}, {1}, {memory("m", {kMemoryType, be_cells("reg", {0x30000000, 0x1000})})}),
         0x08000000, 0x08000000},
        {"lowest start 0 gives 0",
         root_with({1}, {1}, {memory("m", {kMemoryType, be_cells("reg", {0, 0x1000})})}),
         0x48000000, 0},
        {"lowest start above the last 2 MiB boundary: the guess",
         root_with({1}, {1}, {memory("m", {kMemoryType, be_cells("reg", {0xffe00001, 0x1000})})}),
         0x08000000, 0x08000000},
        {"lowest start 0xffffffff: the guess",
         root_with({1}, {1}, {memory("m", {kMemoryType, be_cells("reg", {0xffffffff, 1})})}),
         0x08000000, 0x08000000},
        {"no memory node: the guess", root_with({1}, {1}, {}), 0x48000000, 0x48000000},
    };
    for (const auto &c : cases) {
        Tree tree(c.root);
        EXPECT_EQ(memory_base_from_tree(c.guess, tree.data()), c.expected) << c.what;
    }
}

TEST(MemoryBaseFromTree, BootDataThatIsNotAUsableTreeGivesTheGuess)
{
    EXPECT_EQ(memory_base_from_tree(0x48000000, nullptr), 0x48000000u);

    // A legacy tag list: ATAG_CORE header words.
    const uint32_t tags[] = {5, 0x54410001, 0, 4096, 0, 0, 0};
    EXPECT_EQ(memory_base_from_tree(0x48000000, tags), 0x48000000u);

    const Node root = root_with(
        {1}, {1}, {memory("m", {kMemoryType, be_cells("reg", {0x30000000, 0x1000})})});
    Tree misaligned(root, 4);
    EXPECT_EQ(memory_base_from_tree(0x08000000, misaligned.data()), 0x08000000u)
        << "the library refuses a tree that is not 8-byte aligned";

    Tree old_version(root);
    fdt_set_version(old_version.data(), 1);
    EXPECT_EQ(memory_base_from_tree(0x08000000, old_version.data()), 0x08000000u);
}

// A damaged structure is not read at all, even where its first memory
// node comes before the damage: libfdt's walks cannot be trusted on it.
TEST(MemoryBaseFromTree, DamagedStructureGivesTheGuess)
{
    const Node root = root_with(
        {1}, {1},
        {memory("a", {kMemoryType, be_cells("reg", {0x60000000, 0x1000})}),
         {"b", {}, {}},
         memory("c", {kMemoryType, be_cells("reg", {0x30000000, 0x1000})})});
    struct damage {
        const char *what;
        const char *path, *property; // the property's length is replaced; none: the node's tag
        uint32_t word;
    };
    const damage cases[] = {
        {"a broken tag mid-walk", "/b", nullptr, 0xffffffff},
        {"a negative length before the memory ranges", "/a", "device_type", 0xfffffff4},
        {"a negative length in reg", "/c", "reg", 0xfffffff4},
        {"a length past the tree", "/c", "reg", 0x7ffffff0},
    };
    for (const damage &d : cases) {
        Tree tree(root);
        void *fdt = tree.data();
        const int node = fdt_path_offset(fdt, d.path);
        ASSERT_GE(node, 0);
        uint8_t *word = tree.bytes() + fdt_off_dt_struct(fdt) + node;
        if (d.property)
            word = (uint8_t *)fdt_get_property(fdt, node, d.property, nullptr) + 4;
        for (int i = 0; i < 4; i++)
            word[i] = uint8_t(d.word >> (24 - 8 * i));
        EXPECT_EQ(memory_base_from_tree(0x08000000, fdt), 0x08000000u) << d.what;
    }

    // The same tree's own answer when undamaged.
    Tree sound(root);
    EXPECT_EQ(memory_base_from_tree(0x08000000, sound.data()), 0x30000000u);
}

TEST(RootCellCount, DefaultsToOne)
{
    Tree tree(root_with({2}, {}, {}));
    EXPECT_EQ(root_cell_count(tree.data(), "#address-cells"), 2u);
    EXPECT_EQ(root_cell_count(tree.data(), "#size-cells"), 1u);
    Tree misaligned(root_with({2}, {2}, {}), 4);
    EXPECT_EQ(root_cell_count(misaligned.data(), "#address-cells"), 1u);
}

} // namespace
