#include "decompressor/heap.h"
#include "decompressor/globals.h"

#include <stddef.h>

extern "C" void *heap_alloc(int32_t size)
{
    if (size < 0)
        return nullptr;

    uintptr_t &next = got_object<uintptr_t>(GOT_HEAP_NEXT);
    const uintptr_t limit = got_object<uintptr_t>(GOT_HEAP_LIMIT);
    uintptr_t start = next ? next : got_object<uintptr_t>(GOT_HEAP_START);
    start = (start + 3) & ~(uintptr_t)3;
    const uintptr_t end = start + (uint32_t)size;

    // A block that wraps past the top of the address space is refused like
    // one that reaches the limit.
    if (end < start || (limit != 0 && end >= limit))
        return nullptr;

    next = end;
    got_object<int32_t>(GOT_HEAP_LIVE_COUNT)++;
    return reinterpret_cast<void *>(start);
}

extern "C" void heap_release(void *)
{
    int32_t &live = got_object<int32_t>(GOT_HEAP_LIVE_COUNT);
    if (--live == 0)
        got_object<uintptr_t>(GOT_HEAP_NEXT) = got_object<uintptr_t>(GOT_HEAP_START);
}
