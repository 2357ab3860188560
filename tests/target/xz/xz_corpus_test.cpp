// Every stream of the corpus decodes bit-exactly on the target, with
// alignment faults on, input and output at odd addresses and positions that
// do not start at 0; an output one byte short and an input cut by one byte
// are refused with the positions restored. Nothing outside the output and
// the heap blocks is written.
#include "common/string.h"
#include "tests/target/common/target_test.h"
#include "tests/target/xz/xz_target_support.h"

namespace {

// The image's input ends in the 4-byte size word behind the stream.
constexpr uint8_t kSizeWord[4] = {0x78, 0x56, 0x34, 0x12};

struct buffers {
    guarded_buffer in;
    guarded_buffer out;
};

void check_untouched(const buffers &b, const xz_buf &x, uint32_t out_from, const char *what)
{
    expect_true(guards_intact(b.in) && guards_intact(b.out), what);
    expect_true(fill_intact(b.out, 0, x.out - b.out.base + out_from), "nothing written before out_pos");
    expect_true(test_heap_guards_intact(), "heap block guards intact");
    expect_equal(test_heap_live_blocks(), 0, "every heap block released");
    expect_equal(test_heap_bad_releases(), 0, "no stray release");
}

void decode_case(const corpus_case &c, uint32_t index, const buffers &b)
{
    // Both buffers start at every offset modulo 4 over the corpus, and so do
    // the starting positions inside them.
    const uint32_t in_pos = (index >> 1) & 3;
    const uint32_t out_pos = (index >> 3) & 3;
    uint8_t *const in = b.in.base + (index & 3);
    uint8_t *const out = b.out.base + ((index >> 2) & 3);

    fill_guarded(b.in);
    memcpy(in + in_pos, c.stream, c.stream_size);
    memcpy(in + in_pos + c.stream_size, kSizeWord, sizeof kSizeWord);
    const uint32_t in_size = in_pos + c.stream_size + sizeof kSizeWord;

    // Exactly sized output: the whole stream, and not the size word, is read.
    fill_guarded(b.out);
    xz_buf x = {in, in_pos, in_size, out, out_pos, out_pos + c.plain_size};
    expect_equal(decode_once(&x), XZ_STREAM_END, "decodes");
    expect_equal(x.in_pos, in_pos + c.stream_size, "in_pos just past the footer");
    expect_equal(x.out_pos, out_pos + c.plain_size, "out_pos just past the output");
    expect_equal(memcmp(out + out_pos, c.plain, c.plain_size), 0, "decoded bytes");
    check_untouched(b, x, out_pos, "guards after a decode");
    expect_true(fill_intact(b.out, x.out - b.out.base + x.out_pos, b.out.size), "nothing written past the end");

    // One byte of output short.
    if (c.plain_size != 0) {
        fill_guarded(b.out);
        x = {in, in_pos, in_size, out, out_pos, out_pos + c.plain_size - 1};
        expect_equal(decode_once(&x), XZ_BUF_ERROR, "output one byte short");
        expect_equal(x.in_pos, in_pos, "in_pos restored");
        expect_equal(x.out_pos, out_pos, "out_pos restored");
        check_untouched(b, x, out_pos, "guards after a short output");
        expect_true(fill_intact(b.out, x.out - b.out.base + out_pos + c.plain_size, b.out.size),
                    "nothing written past a short output");
    }

    // The stream's last byte missing.
    fill_guarded(b.out);
    x = {in, in_pos, in_pos + c.stream_size - 1, out, out_pos, out_pos + c.plain_size};
    expect_equal(decode_once(&x), XZ_BUF_ERROR, "input one byte short");
    expect_equal(x.in_pos, in_pos, "in_pos restored");
    expect_equal(x.out_pos, out_pos, "out_pos restored");
    check_untouched(b, x, out_pos, "guards after a short input");
    expect_true(memcmp(in + in_pos, c.stream, c.stream_size) == 0, "input unchanged");
}

} // namespace

int test_main(void)
{
    enable_alignment_faults();
    uint32_t largest_stream = 0, largest_plain = 0;
    for (uint32_t i = 0; i < corpus_count(); i++) {
        const corpus_case c = corpus_entry(i);
        largest_stream = c.stream_size > largest_stream ? c.stream_size : largest_stream;
        largest_plain = c.plain_size > largest_plain ? c.plain_size : largest_plain;
    }
    const buffers b = {make_guarded(largest_stream + 16, 1), make_guarded(largest_plain + 16, 3)};

    for (uint32_t i = 0; i < corpus_count(); i++) {
        const corpus_case c = corpus_entry(i);
        const int before = test_failures();
        decode_case(c, i, b);
        if (test_failures() != before) {
            test_print("  in case ");
            test_print(c.name);
            test_print("\n");
        }
    }
    expect_true(corpus_count() >= 40, "the whole corpus was linked");
    return test_failures();
}
