// What the decoder's target tests share: the corpus made by the build,
// alignment faults, free RAM above the program, a heap whose blocks lie
// between guard bytes, and guarded buffers for input and output.
#pragma once

#include <stdint.h>

#include "tests/target/common/fault_report.h"
#include "tests/target/common/unmapped_megabyte.h"
#include "xz/xz.h"

struct corpus_case {
    const char *name;
    const uint8_t *stream;
    uint32_t stream_size;
    const uint8_t *plain;
    uint32_t plain_size;
};

uint32_t corpus_count();
corpus_case corpus_entry(uint32_t index);

// Bytes of RAM above the program, which nothing else uses; each call hands
// out the next stretch, 8-byte aligned.
uint8_t *take_scratch(uint32_t size);

// A buffer with guard bytes on both sides: [base, base + size) is the usable
// part. fill writes the guards and a known pattern over the usable part;
// guards_intact tells whether the guards still hold it. A buffer that ends
// at the unmapped megabyte (see input_at_hole) has its front guard only:
// any access behind it faults.
struct guarded_buffer {
    uint8_t *base;
    uint32_t size;
};
constexpr uint32_t kGuardBytes = 64;
guarded_buffer make_guarded(uint32_t size, uint32_t skew);
// The usable part ends where an unmapped megabyte begins, so that the
// decoder cannot read past its input unseen. The first call turns the MMU on
// (flat map) with that megabyte left out, above all scratch RAM taken so
// far; size is at most 512 KiB.
guarded_buffer input_at_hole(uint32_t size);
void fill_guarded(const guarded_buffer &buffer);
bool guards_intact(const guarded_buffer &buffer);
// Whether [from, to) of the usable part still holds the fill pattern.
bool fill_intact(const guarded_buffer &buffer, uint32_t from, uint32_t to);

// The decoder's heap for the tests: every block between guard bytes, its
// contents set to junk first (the image's heap is not cleared either), and
// its address 4 modulo 8, so that a doubleword access would fault.
void test_heap_reset();
// Whether every guard of every block handed out since the reset holds.
bool test_heap_guards_intact();
int test_heap_live_blocks();
// Releases of an address that was not live.
int test_heap_bad_releases();

// One xz_crc32_init, xz_dec_init, xz_dec_run and xz_dec_end, as the image's
// wrapper calls them. Returns the run's result (XZ_MEM_ERROR when the state
// could not be allocated).
xz_ret decode_once(xz_buf *buffer);

// Whether the result is one xz_dec_run may give at all.
bool is_possible_result(xz_ret ret);
