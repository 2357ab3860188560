// Graphics modes: what a mode offers, the mode fb_request asks for, and
// the mode listing.
#pragma once

#include <stdint.h>

#include "efi_stub/uefi.h"

struct mode_summary {
    uint32_t width;
    uint32_t height;
    uint32_t pixel_format;
    uint32_t depth; // mask_span_bits of the format and masks
};

// Usable modes have a linear framebuffer: PixelFormat, read signed, at
// most PixelBitMask.
bool is_usable_format(uint32_t pixel_format);

mode_summary summarize_mode(const EFI_GRAPHICS_OUTPUT_MODE_INFORMATION *info);

// QueryMode of mode, with the firmware's record freed right after it was
// read; false when QueryMode fails.
bool query_mode(EFI_GRAPHICS_OUTPUT_PROTOCOL *output, uint32_t mode, mode_summary *summary);

// The mode number fb_request asks for on output, the current one when it
// asks for none, for one that does not exist or is unusable, or for the
// listing (which is printed, followed by a key wait of 10 seconds).
uint32_t choose_requested_mode(EFI_GRAPHICS_OUTPUT_PROTOCOL *output);
