#include "common/device_tree_check.h"

#include "common/byte_order.h"

namespace {

const uint32_t TREE_MAGIC = 0xd00dfeed;
const uint32_t BEGIN_NODE = 1, END_NODE = 2, PROPERTY = 3, NOP = 4, END = 9;
// libfdt keeps offsets in an int.
const uint32_t MAX_TOTAL_SIZE = 0x7fffffff;
const uint32_t RESERVE_ENTRY_SIZE = 16;

// The header's size for each format version: version 2 added the boot
// CPU, 3 the strings size, 17 the structure size.
uint32_t header_size(uint32_t version)
{
    if (version >= 17)
        return 40;
    if (version >= 3)
        return 36;
    return 32;
}

struct tree_layout {
    uint32_t version;
    uint32_t total;
    uint32_t reserve_offset;
    uint32_t struct_offset, struct_size;
    uint32_t strings_offset, strings_size;
};

// A block of size bytes at offset lies between the header and the end.
bool block_inside(const tree_layout &t, uint32_t offset, uint32_t size)
{
    return offset >= header_size(t.version) && offset <= t.total && size <= t.total - offset;
}

bool read_layout(const uint8_t *tree, tree_layout *t)
{
    if (load_be32(tree) != TREE_MAGIC)
        return false;
    t->total = load_be32(tree + 4);
    // Nothing past the smallest header may be read before the total size allows it.
    if (t->total < header_size(2) || t->total > MAX_TOTAL_SIZE)
        return false;
    t->version = load_be32(tree + 20);
    if (t->version < 2 || t->total < header_size(t->version))
        return false;
    t->struct_offset = load_be32(tree + 8);
    t->strings_offset = load_be32(tree + 12);
    t->reserve_offset = load_be32(tree + 16);
    // Older formats do not state a block's size: it may run to the end.
    if (t->strings_offset > t->total)
        return false;
    t->strings_size = t->version >= 3 ? load_be32(tree + 32) : t->total - t->strings_offset;
    if (t->struct_offset > t->total)
        return false;
    t->struct_size = t->version >= 17 ? load_be32(tree + 36) : t->total - t->struct_offset;
    return block_inside(*t, t->reserve_offset, 0) &&
           block_inside(*t, t->struct_offset, t->struct_size) &&
           block_inside(*t, t->strings_offset, t->strings_size);
}

// The reservation map ends with an entry of size zero before the next
// block that starts at or after it, or before the tree's end.
bool reservation_map_terminated(const uint8_t *tree, const tree_layout &t)
{
    uint32_t limit = t.total;
    if (t.struct_offset >= t.reserve_offset && t.struct_offset < limit)
        limit = t.struct_offset;
    if (t.strings_size != 0 && t.strings_offset >= t.reserve_offset && t.strings_offset < limit)
        limit = t.strings_offset;
    for (uint32_t at = t.reserve_offset; limit - at >= RESERVE_ENTRY_SIZE; at += RESERVE_ENTRY_SIZE)
        if (load_be64(tree + at + 8) == 0)
            return true;
    return false;
}

tree_fault check_structure(const uint8_t *tree, const tree_layout &t)
{
    if (t.struct_offset % 4 != 0)
        return tree_fault::tag_alignment;
    const uint8_t *block = tree + t.struct_offset;
    const uint32_t size = t.struct_size;
    uint32_t depth = 0;
    bool root_closed = false;
    // Every tag moves at forward by at least 4 bytes: the walk ends.
    for (uint32_t at = 0;;) {
        if (at > size || size - at < 4)
            return tree_fault::no_end;
        uint32_t next = at + 4;
        switch (load_be32(block + at)) {
        case BEGIN_NODE:
            if (root_closed)
                return tree_fault::nesting;
            while (next < size && block[next] != 0)
                next++;
            if (next == size)
                return tree_fault::tag_outside;
            next++;
            depth++;
            break;
        case PROPERTY: {
            if (depth == 0)
                return tree_fault::nesting;
            if (size - next < 8)
                return tree_fault::tag_outside;
            const uint32_t length = load_be32(block + next);
            const uint32_t name = load_be32(block + next + 4);
            next += 8;
            // Before version 16 values of 8 bytes or more start on an
            // 8-byte boundary, as libfdt's walk expects.
            if (t.version < 16 && length >= 8 && next % 8 != 0)
                next += 4;
            if (next > size || length > size - next)
                return tree_fault::property_length;
            if (name >= t.strings_size)
                return tree_fault::property_name;
            next += length;
            break;
        }
        case END_NODE:
            if (depth == 0)
                return tree_fault::nesting;
            if (--depth == 0)
                root_closed = true;
            break;
        case NOP: break;
        case END: return root_closed && depth == 0 ? tree_fault::none : tree_fault::nesting;
        default: return tree_fault::unknown_tag;
        }
        at = (next + 3) & ~3u;
    }
}

} // namespace

tree_fault check_device_tree(const void *tree)
{
    const uint8_t *bytes = static_cast<const uint8_t *>(tree);
    tree_layout layout;
    if (!read_layout(bytes, &layout))
        return tree_fault::header;
    if (!reservation_map_terminated(bytes, layout))
        return tree_fault::reservation_map;
    return check_structure(bytes, layout);
}
