#include "efi_stub/pixel_masks.h"

#include "efi_stub/uefi.h"

namespace {

// Loops rather than count-zeros builtins: ARMv4 has no CLZ, and the image
// carries no helper library that would stand in for it.
uint32_t lowest_set_bit(uint32_t mask)
{
    uint32_t index = 0;
    while (!(mask & 1)) {
        mask >>= 1;
        index++;
    }
    return index;
}

uint32_t highest_set_bit(uint32_t mask)
{
    uint32_t index = 0;
    while (mask >>= 1)
        index++;
    return index;
}

} // namespace

uint32_t mask_span_bits(uint32_t pixel_format, uint32_t red, uint32_t green, uint32_t blue,
                        uint32_t reserved)
{
    if (pixel_format != PixelBitMask)
        return 32;
    uint32_t all = red | green | blue | reserved;
    if (all == 0)
        return 0;
    return highest_set_bit(all) + 1 - lowest_set_bit(all);
}

void mask_shift_width(uint32_t mask, uint8_t *shift, uint8_t *width)
{
    if (mask == 0) {
        *shift = 0;
        *width = 0;
        return;
    }
    uint32_t low = lowest_set_bit(mask);
    *shift = (uint8_t)low;
    *width = (uint8_t)(highest_set_bit(mask) + 1 - low);
}
