// The decompressor's globals and the ten-word global offset table through
// which its compiled code reaches them. The table holds link-time addresses
// until the start-up code adds the load offset, so nothing here may be used
// before that fix-up.
#pragma once

#include <stdint.h>

enum got_entry {
    GOT_PAYLOAD_END = 0,     // just past payload_size_word
    GOT_HEAP_NEXT = 1,
    GOT_PAYLOAD_START = 2,   // first byte of the XZ stream
    GOT_HEAP_LIVE_COUNT = 3,
    GOT_CRC32_TABLE = 4,
    GOT_HEAP_LIMIT = 5,
    GOT_HALT = 6,            // halt_with_message, the decoder's error callback
    GOT_KERNEL_DEST = 7,
    GOT_MACHINE_NUMBER = 8,
    GOT_HEAP_START = 9,
    GOT_ENTRIES = 10
};

extern "C" uintptr_t decompressor_got[GOT_ENTRIES];

template <typename T>
static inline T &got_object(got_entry entry)
{
    return *reinterpret_cast<T *>(decompressor_got[entry]);
}
