// Every stream of the corpus decodes bit-exactly on the target, with
// alignment faults on, input and output at odd addresses and positions that
// do not start at 0; an output one byte short and an input cut by one byte
// are refused with the positions restored. Nothing outside the output and
// the heap blocks is written, and nothing past the input is read: it ends
// where an unmapped megabyte begins.
#include "common/string.h"
#include "tests/target/common/fault_report.h"
#include "tests/target/common/target_test.h"
#include "tests/target/xz/corpus.h"
#include "tests/target/xz/decode_once.h"
#include "tests/target/xz/guarded_heap.h"
#include "tests/target/xz/guarded_memory.h"

namespace {

// The image's input ends in the 4-byte size word behind the stream.
constexpr uint8_t kSizeWord[4] = {0x78, 0x56, 0x34, 0x12};

// The first `length` bytes of the stream, then the size word if asked, at
// in_pos of a buffer that ends at the unmapped megabyte.
guarded_buffer place_input(const corpus_case &c, uint32_t in_pos, uint32_t length, bool size_word)
{
    const guarded_buffer in = input_at_hole(in_pos + length + (size_word ? sizeof kSizeWord : 0));
    fill_guarded(in);
    memcpy(in.base + in_pos, c.stream, length);
    if (size_word)
        memcpy(in.base + in_pos + length, kSizeWord, sizeof kSizeWord);
    return in;
}

void check_untouched(const guarded_buffer &in, const guarded_buffer &out, const xz_buf &x,
                     uint32_t out_from)
{
    expect_true(guards_intact(in) && guards_intact(out), "buffer guards intact");
    expect_true(fill_intact(out, 0, x.out - out.base + out_from), "nothing written before out_pos");
    expect_true(test_heap_guards_intact(), "heap block guards intact");
    expect_equal(test_heap_live_blocks(), 0, "every heap block released");
    expect_equal(test_heap_bad_releases(), 0, "no stray release");
}

void decode_case(const corpus_case &c, uint32_t index, const guarded_buffer &out_buffer)
{
    // The output starts at every offset modulo 4 over the corpus, and so do
    // the input (its end is fixed, its length varies) and the positions.
    const uint32_t in_pos = (index >> 1) & 3;
    const uint32_t out_pos = (index >> 3) & 3;
    uint8_t *const out = out_buffer.base + ((index >> 2) & 3);

    // Exactly sized output: the whole stream, and not the size word, is read.
    guarded_buffer in = place_input(c, in_pos, c.stream_size, true);
    fill_guarded(out_buffer);
    xz_buf x = {in.base, in_pos, in.size, out, out_pos, out_pos + c.plain_size};
    expect_equal(decode_once(&x), XZ_STREAM_END, "decodes");
    expect_equal(x.in_pos, in_pos + c.stream_size, "in_pos just past the footer");
    expect_equal(x.out_pos, out_pos + c.plain_size, "out_pos just past the output");
    expect_equal(memcmp(out + out_pos, c.plain, c.plain_size), 0, "decoded bytes");
    check_untouched(in, out_buffer, x, out_pos);
    expect_true(fill_intact(out_buffer, x.out - out_buffer.base + x.out_pos, out_buffer.size),
                "nothing written past the end");

    // One byte of output short.
    if (c.plain_size != 0) {
        fill_guarded(out_buffer);
        x = {in.base, in_pos, in.size, out, out_pos, out_pos + c.plain_size - 1};
        expect_equal(decode_once(&x), XZ_BUF_ERROR, "output one byte short");
        expect_equal(x.in_pos, in_pos, "in_pos restored");
        expect_equal(x.out_pos, out_pos, "out_pos restored");
        check_untouched(in, out_buffer, x, out_pos);
        expect_true(fill_intact(out_buffer, x.out - out_buffer.base + out_pos + c.plain_size,
                                out_buffer.size),
                    "nothing written past a short output");
    }

    // The stream's last byte missing: reading it would fault.
    in = place_input(c, in_pos, c.stream_size - 1, false);
    fill_guarded(out_buffer);
    x = {in.base, in_pos, in.size, out, out_pos, out_pos + c.plain_size};
    expect_equal(decode_once(&x), XZ_BUF_ERROR, "input one byte short");
    expect_equal(x.in_pos, in_pos, "in_pos restored");
    expect_equal(x.out_pos, out_pos, "out_pos restored");
    check_untouched(in, out_buffer, x, out_pos);
    expect_true(memcmp(in.base + in_pos, c.stream, c.stream_size - 1) == 0, "input unchanged");
}

} // namespace

int test_main(void)
{
    enable_alignment_faults();
    uint32_t largest_plain = 0;
    for (uint32_t i = 0; i < corpus_count(); i++) {
        const corpus_case c = corpus_entry(i);
        largest_plain = c.plain_size > largest_plain ? c.plain_size : largest_plain;
    }
    const guarded_buffer out = make_guarded(largest_plain + 16, 3);

    for (uint32_t i = 0; i < corpus_count(); i++) {
        const corpus_case c = corpus_entry(i);
        const int before = test_failures();
        decode_case(c, i, out);
        if (test_failures() != before) {
            test_print("  in case ");
            test_print(c.name);
            test_print("\n");
        }
    }
    expect_true(corpus_count() >= 40, "the whole corpus was linked");
    return test_failures();
}
