// Fake graphics outputs: EFI_GRAPHICS_OUTPUT_PROTOCOL instances with a
// list of modes, each on a handle of its own, optionally carrying the
// console-out device GUID. QueryMode hands out pool records of the
// firmware (so a record the caller does not free shows up as a leak).
// A misbehaving QueryMode can fail and still hand out a record, one that
// lives in the fake and not in the pool, so freeing it is a misuse.
#pragma once

#include <deque>
#include <vector>

#include "fake_firmware.h"

struct fake_mode {
    uint32_t width;
    uint32_t height;
    uint32_t pixel_format = PixelBlueGreenRedReserved8BitPerColor;
    EFI_PIXEL_BITMASK masks = {};
    uint32_t pixels_per_line = 0; // 0: the width
    bool query_fails = false;
    bool failed_query_writes_record = false; // with query_fails: the mode's record all the same
};

struct fake_output {
    EFI_GRAPHICS_OUTPUT_PROTOCOL protocol; // first: the interface pointer is the fake
    EFI_GRAPHICS_OUTPUT_PROTOCOL_MODE mode;
    EFI_GRAPHICS_OUTPUT_MODE_INFORMATION current_info;
    EFI_GRAPHICS_OUTPUT_MODE_INFORMATION failed_query_record; // what a failed query wrote
    EFI_HANDLE handle;
    std::vector<fake_mode> modes;
    EFI_STATUS set_mode_status = EFI_SUCCESS;
    std::vector<uint32_t> queried;   // QueryMode calls
    std::vector<uint32_t> set_modes; // SetMode calls
};

class fake_graphics {
public:
    explicit fake_graphics(fake_firmware &fw) : fw_(fw) {}

    // An output showing mode `current` of modes, its framebuffer at base.
    fake_output &add_output(const std::vector<fake_mode> &modes, uint32_t current,
                            bool console_out = false, uint64_t base = 0x90000000);

    std::deque<fake_output> outputs; // stable addresses

private:
    fake_firmware &fw_;
};

// Makes mode n of output the current one, as SetMode does.
void fake_output_show_mode(fake_output &output, uint32_t n);
