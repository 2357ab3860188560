// The reference decode: Debian's armel liblzma decodes the stream linked
// into this program with its single-call buffer decoder, on the same core
// and under the same instruction count as the boot image. Exit code 0 when
// liblzma accepts the stream and produces the expected number of bytes.
#include <stddef.h>
#include <stdint.h>

#include "common/string.h"

extern "C" {
extern const uint8_t stream_start[], stream_end[];
extern uint8_t output_start[], output_end[], heap_start[], heap_end[];

// From lzma.h, which needs a C library's headers.
struct lzma_allocator {
    void *(*alloc)(void *opaque, size_t nmemb, size_t size);
    void (*free)(void *opaque, void *ptr);
    void *opaque;
};
int lzma_stream_buffer_decode(uint64_t *memlimit, uint32_t flags, const lzma_allocator *allocator,
                              const uint8_t *in, size_t *in_pos, size_t in_size, uint8_t *out,
                              size_t *out_pos, size_t out_size);

// The archive is built with the stack protector.
uintptr_t __stack_chk_guard = 0x5a17c0de;
[[noreturn]] void __stack_chk_fail(void)
{
    for (;;) {
    }
}
}

namespace {

uint8_t *heap_next = heap_start;

void *bump_alloc(void *, size_t count, size_t size)
{
    const size_t bytes = (count * size + 7) & ~size_t(7);
    if (bytes > size_t(heap_end - heap_next))
        return nullptr;
    void *block = heap_next;
    heap_next += bytes;
    return block;
}

void bump_free(void *, void *) {}

} // namespace

// liblzma asks through the allocator for everything but a few internal
// helpers that call the C library directly.
extern "C" void *malloc(size_t size)
{
    return bump_alloc(nullptr, 1, size);
}
extern "C" void *calloc(size_t count, size_t size)
{
    void *block = bump_alloc(nullptr, count, size);
    if (block)
        memset(block, 0, count * size);
    return block;
}
extern "C" void free(void *) {}

extern "C" int test_main(void)
{
    const lzma_allocator allocator = {bump_alloc, bump_free, nullptr};
    uint64_t memlimit = UINT64_MAX;
    size_t in_pos = 0, out_pos = 0;
    const int ret = lzma_stream_buffer_decode(&memlimit, 0, &allocator, stream_start, &in_pos,
                                              size_t(stream_end - stream_start), output_start,
                                              &out_pos, size_t(output_end - output_start));
    return ret == 0 && out_pos == EXPECTED_SIZE ? 0 : 1;
}
