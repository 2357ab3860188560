/*
 * Builds repeatable payloads, runs the decoder once over them and locates or repairs parts of a
 * finished stream. The three generators draw from one xorshift generator whose state lives in the
 * caller, so equal size and seed give equal bytes. For damaged-stream tests, stream_layout gives
 * the offsets to edit, and fix_crc then makes the edited region's checksum valid again so that
 * decoding gets past it.
 */
#include "tests/host/xz/xz_test_support.h"

#include "common/byte_order.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

namespace {

// Xorshift step; a state of zero would stay zero for good, which is why the generators start from
// seed | 1. Seeds 6 and 7 therefore give the same sequence.
uint32_t next(uint32_t &state)
{
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

} // namespace

Bytes text_like(size_t size, uint32_t seed)
{
    static const char *const words[] = {"the ",    "decoder ", "block ", "stream ", "index ",
                                        "match ",  "literal ", "range ", "of ",     "and ",
                                        "kernel ", "memory ",  "\n",     "0x1f, ",  "state "};
    uint32_t s = seed | 1;
    Bytes out;
    while (out.size() < size) {
        const char *w = words[next(s) % 15];
        for (; *w && out.size() < size; ++w)
            out.push_back((uint8_t)*w);
    }
    return out;
}

Bytes arm_code_like(size_t size, uint32_t seed)
{
    uint32_t s = seed | 1;
    Bytes out;
    while (out.size() < size) {
        uint32_t word;
        switch (next(s) % 4) {
        // The field shrinks by one per word, so calls to one function differ here but become equal
        // once the ARM filter makes them absolute: for the first function it is 0x4000 at byte 0
        // and 0x3F9C at byte 400.
        case 0: // BL to one of a few functions, as an encoder before BCJ sees it
            word = 0xEB000000u |
                   ((0x4000u - (uint32_t)out.size() / 4 + (next(s) % 8) * 0x40) & 0xFFFFFF);
            break;
        case 1:
            word = 0xE59F0000u | (next(s) % 64) * 4; // ldr r0, [pc, #n]
            break;
        case 2:
            word = 0xE1A00000u | (next(s) % 16) << 12 | (next(s) % 16); // mov
            break;
        default:
            word = 0xE2800000u | (next(s) % 256); // add
            break;
        }
        for (int i = 0; i < 4 && out.size() < size; ++i)
            out.push_back((uint8_t)(word >> (8 * i)));
    }
    return out;
}

Bytes random_bytes(size_t size, uint32_t seed)
{
    uint32_t s = seed | 1;
    Bytes out(size);
    for (auto &b : out)
        b = (uint8_t)(next(s) >> 11);
    return out;
}

DecodeResult xz_decode(const Bytes &in, size_t out_size)
{
    DecodeResult r{};
    xz_crc32_init();
    xz_dec *dec = xz_dec_init(XZ_SINGLE, 0);
    if (!dec) {
        ADD_FAILURE() << "xz_dec_init";
        r.ret = XZ_MEM_ERROR;
        return r;
    }
    // Exactly sized heap buffers, so that the sanitizers see any stray access.
    uint8_t *input = static_cast<uint8_t *>(malloc(in.size() ? in.size() : 1));
    // A zero size still allocates one byte, while the decoder is told 0.
    uint8_t *output = static_cast<uint8_t *>(malloc(out_size ? out_size : 1));
    if (!in.empty())
        memcpy(input, in.data(), in.size());
    xz_buf b{input, 0, in.size(), output, 0, out_size};
    r.ret = xz_dec_run(dec, &b);
    r.in_pos = b.in_pos;
    r.out_pos = b.out_pos;
    if (r.ret == XZ_STREAM_END)
        r.out.assign(output, output + b.out_pos);
    xz_dec_end(dec);
    free(input);
    free(output);
    return r;
}

StreamLayout stream_layout(const Bytes &stream)
{
    // Needs a stream with at least one block. Sizes are stored as a count of 4-byte units less
    // one, so a header byte of 2 means 12 bytes.
    StreamLayout l{};
    l.footer = stream.size() - 12;
    l.index_size = ((size_t)load_le32(&stream[l.footer + 4]) + 1) * 4;
    l.index = l.footer - l.index_size;
    l.block_header = 12;
    l.block_header_size = ((size_t)stream[12] + 1) * 4;
    return l;
}

void fix_crc(Bytes &stream, size_t start, size_t size_with_crc)
{
    xz_crc32_init();
    // size_with_crc includes the 4 CRC bytes, which are not part of the checksummed data.
    const size_t n = size_with_crc - 4;
    store_le32(&stream[start + n], xz_crc32(&stream[start], n, 0));
}
