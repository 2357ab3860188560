// The decompressor's globals and the ten-word global offset table through
// which its compiled code reaches them. The table holds link-time addresses
// until the start-up code adds the load offset, so nothing here may be used
// before that fix-up.
#pragma once

#include <stdint.h>

#include "decompressor/global_list.h"

enum got_entry {
#define GOT_ENUM(entry, symbol) entry,
    DECOMPRESSOR_GOT(GOT_ENUM)
#undef GOT_ENUM
        GOT_ENTRIES
};

extern "C" uintptr_t decompressor_got[GOT_ENTRIES];

template <typename T>
static inline T &got_object(got_entry entry)
{
    return *reinterpret_cast<T *>(decompressor_got[entry]);
}
