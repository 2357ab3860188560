// The framebuffer handed to the kernel: choice of a graphics output and
// mode, and the screen record installed as a configuration table under
// DISPLAY_INFO_TABLE_GUID.
#pragma once

#include <stdint.h>

#include "efi_stub/uefi.h"

#define DISPLAY_TYPE_EFI_FRAMEBUFFER 0x70
#define DISPLAY_FLAG_VALID           0x1u
#define DISPLAY_FLAG_BASE_ABOVE_4G   0x2u

// 64 bytes, little-endian, packed: the fields at 0x36 and 0x3a are not
// word aligned. Bytes no field covers stay zero.
struct [[gnu::packed]] display_info {
    uint8_t unused_00[15];
    uint8_t display_type; // 0x0f
    uint8_t unused_10[2];
    uint16_t fb_width;    // 0x12
    uint16_t fb_height;   // 0x14
    uint16_t fb_depth;    // 0x16
    uint32_t fb_base_low; // 0x18
    uint32_t fb_size;     // 0x1c
    uint8_t unused_20[4];
    uint16_t fb_line_length; // 0x24
    uint8_t red_width;       // 0x26
    uint8_t red_shift;
    uint8_t green_width;
    uint8_t green_shift;
    uint8_t blue_width;
    uint8_t blue_shift;
    uint8_t reserved_width;
    uint8_t reserved_shift; // 0x2d
    uint8_t unused_2e[4];
    uint16_t fb_pages; // 0x32
    uint8_t unused_34[2];
    uint32_t fb_flags;     // 0x36
    uint32_t fb_base_high; // 0x3a
    uint8_t unused_3e[2];
};
static_assert(sizeof(display_info) == 64);
static_assert(offsetof(display_info, fb_width) == 0x12);
static_assert(offsetof(display_info, fb_base_low) == 0x18);
static_assert(offsetof(display_info, fb_line_length) == 0x24);
static_assert(offsetof(display_info, reserved_shift) == 0x2d);
static_assert(offsetof(display_info, fb_pages) == 0x32);
static_assert(offsetof(display_info, fb_flags) == 0x36);
static_assert(offsetof(display_info, fb_base_high) == 0x3a);

// A zero-filled record of EfiRuntimeServicesData pool, already installed
// under DISPLAY_INFO_TABLE_GUID; null (nothing printed, nothing kept) when
// it cannot be allocated or installed.
display_info *install_display_info_table(void);

// Chooses the output among the handles of protocol (the console-out
// device first, else the first with a usable current mode), sets the mode
// that fb_request asks for, lists the modes on request, and fills record
// from the resulting mode. handle_buffer_size is the byte size a
// LocateHandle probe reported. EFI_SUCCESS even when the requested mode
// could not be set; EFI_NOT_FOUND when no output is usable; else the
// failing service's status.
EFI_STATUS setup_framebuffer(display_info *record, const EFI_GUID *protocol,
                             uint32_t handle_buffer_size);

// Withdraws the table and frees the record; null does nothing.
void remove_display_info_table(display_info *record);
