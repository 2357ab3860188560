// Memory for the decoder's target tests: free RAM above the program, and
// buffers with guard bytes around them, one of which may end where an
// unmapped megabyte begins.
#pragma once

#include <stdint.h>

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
// The usable part begins where the unmapped megabyte ends, so that the
// decoder cannot read before its output unseen; it has its back guard only.
// size is at most 64 KiB. Sets the megabyte up as input_at_hole does.
guarded_buffer output_after_hole(uint32_t size);
void fill_guarded(const guarded_buffer &buffer);
bool guards_intact(const guarded_buffer &buffer);
// Whether [from, to) of the usable part still holds the fill pattern.
bool fill_intact(const guarded_buffer &buffer, uint32_t from, uint32_t to);
