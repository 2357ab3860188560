// The decoder and the string routines on the target with alignment
// checking on: input and output at odd addresses must decode without a
// single unaligned word access (which would fault and end the test).
#include "common/string.h"
#include "tests/target/common/fault_report.h"
#include "tests/target/common/target_test.h"
#include "xz/crc32_table_size.h"
#include "xz/xz.h"

extern "C" {
extern const uint8_t xz_sample_stream[], xz_sample_stream_end[];
extern const uint8_t xz_sample_plain[], xz_sample_plain_end[];
uint32_t crc32_table[XZ_CRC32_TABLE_ENTRIES];
}

namespace {

alignas(8) uint8_t arena[32 * 1024];
uint32_t arena_used;
alignas(8) uint8_t input[16 * 1024];
alignas(8) uint8_t output[16 * 1024];

} // namespace

extern "C" void *heap_alloc(int32_t size)
{
    if (size < 0 || arena_used + uint32_t(size) > sizeof arena)
        return nullptr;
    void *block = arena + arena_used;
    // Rounding keeps each block 4-byte aligned: a size of 10 advances by 12. The arena's size is
    // itself a multiple of 4, so arena_used cannot pass its end.
    arena_used += (uint32_t(size) + 3) & ~3u;
    return block;
}

// Space comes back when test_main zeroes arena_used before the next decode.
extern "C" void heap_release(void *) {}

int test_main(void)
{
    enable_alignment_faults();
    const uint32_t stream_size = uint32_t(xz_sample_stream_end - xz_sample_stream);
    const uint32_t plain_size = uint32_t(xz_sample_plain_end - xz_sample_plain);
    // Both buffers are shifted by up to 3 bytes below.
    expect_true(stream_size + 3 <= sizeof input && plain_size + 3 <= sizeof output, "sample fits");

    for (uint32_t skew = 0; skew < 4; skew++) {
        // Wipes the previous pass's result, so stale bytes cannot pass for decoded ones, and sets
        // the marker checked behind the output.
        memset(output, 0xee, sizeof output);
        uint8_t *in = input + skew;
        // The offsets run against each other, 0 with 3, 1 with 2 and so on, so input and output
        // each take every offset modulo 4 and never share one.
        uint8_t *out = output + 3 - skew;
        memcpy(in, xz_sample_stream, stream_size);

        arena_used = 0;
        xz_crc32_init();
        struct xz_dec *state = xz_dec_init(XZ_SINGLE, 0);
        expect_true(state != nullptr, "decoder state");
        struct xz_buf buffer = {in, 0, stream_size, out, 0, plain_size};
        expect_equal(xz_dec_run(state, &buffer), XZ_STREAM_END, "decode at an odd address");
        xz_dec_end(state);
        expect_equal(buffer.out_pos, plain_size, "decoded size");
        expect_equal(memcmp(out, xz_sample_plain, plain_size), 0, "decoded bytes");
        expect_equal(out[plain_size], 0xee, "nothing written past the output");
    }
    return test_failures();
}
