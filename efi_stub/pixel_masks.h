// Bit arithmetic on the pixel masks of graphics modes.
#pragma once

#include <stdint.h>

// A mode's depth: 32 for every pixel format but PixelBitMask; for that one
// the span from the lowest to the highest bit set in any of the masks (0
// when none is set).
uint32_t mask_span_bits(uint32_t pixel_format, uint32_t red, uint32_t green, uint32_t blue,
                        uint32_t reserved);

// Position of the lowest set bit and the span up to the highest; holes
// count towards the width. A mask of 0 gives 0 and 0.
void mask_shift_width(uint32_t mask, uint8_t *shift, uint8_t *width);
