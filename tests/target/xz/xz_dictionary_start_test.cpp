// Matches that reach before the dictionary's start, in streams coded by hand
// (make_dictionary_start_streams.py): refused as corrupt data with the
// positions restored, and without a read before the output, which begins
// where an unmapped megabyte ends. One valid stream whose match reaches
// exactly the first byte decodes.
#include "common/string.h"
#include "tests/target/common/fault_report.h"
#include "tests/target/common/target_test.h"
#include "tests/target/xz/corpus.h"
#include "tests/target/xz/decode_once.h"
#include "tests/target/xz/guarded_heap.h"
#include "tests/target/xz/guarded_memory.h"

int test_main(void)
{
    enable_alignment_faults();
    expect_equal(corpus_count(), 7, "every stream linked");
    for (uint32_t i = 0; i < corpus_count(); i++) {
        const corpus_case c = corpus_entry(i);
        test_print(c.name);
        test_print("\n");
        const guarded_buffer in = input_at_hole(c.stream_size);
        const guarded_buffer out = output_after_hole(16);
        fill_guarded(in);
        fill_guarded(out);
        memcpy(in.base, c.stream, c.stream_size);
        xz_buf x = {in.base, 0, in.size, out.base, 0, out.size};
        const xz_ret ret = decode_once(&x);
        if (c.plain_size != 0) {
            expect_equal(ret, XZ_STREAM_END, "decodes");
            expect_equal(x.out_pos, c.plain_size, "decoded size");
            expect_equal(memcmp(out.base, c.plain, c.plain_size), 0, "decoded bytes");
        } else {
            expect_equal(ret, XZ_DATA_ERROR, "refused as corrupt");
            expect_equal(x.in_pos, 0, "in_pos restored");
            expect_equal(x.out_pos, 0, "out_pos restored");
        }
        expect_true(guards_intact(in) && guards_intact(out), "buffer guards intact");
        expect_true(test_heap_guards_intact(), "heap block guards intact");
    }
    return test_failures();
}
