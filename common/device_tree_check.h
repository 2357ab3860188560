// The structure of a flattened device tree that came from outside the
// image (the boot loader's, a "dtb=" file, the firmware's), checked once
// before the tree is handed to libfdt. The library trusts the lengths it
// finds: a negative property length makes its tag walk stand still, a
// reservation map without its terminating entry makes it size copies from
// an error code. A tree that passes lets every libfdt walk end inside it.
#pragma once

#include <stdint.h>

enum class tree_fault : int {
    none,            // the tree may be given to libfdt
    header,          // bad magic or version, total size, block offset or size outside the tree
    reservation_map, // no terminating entry before the next block or the tree's end
    tag_alignment,   // the structure block does not start on a 4-byte boundary
    tag_outside,     // a tag, node name or property header runs past the structure block
    property_length, // a property's value runs past the structure block (negative lengths too)
    property_name,   // a property's name offset lies outside the strings block
    nesting,         // END_NODE or property outside a node, FDT_END inside one, no single root
    unknown_tag,     // a word that is no structure tag
    no_end,          // the structure block ends without FDT_END
};

// Checks the tree at tree, which must be readable up to the total size its
// header states (the caller checks a loaded file's size against it first).
// Reads byte by byte, at any alignment, writes nothing and uses no global:
// it runs before the image's global offset table is fixed up. Every loop
// is bounded by the tree's own size.
tree_fault check_device_tree(const void *tree);
