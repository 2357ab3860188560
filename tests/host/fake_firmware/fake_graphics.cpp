/*
 * Builds graphics outputs on the fake firmware and answers their QueryMode and SetMode. add_output
 * wires one up and publishes it on a new handle; the two entry functions then cast the protocol
 * pointer back to the fake_output, log the call and answer from its mode list. Setting up and a
 * successful SetMode both go through fake_output_show_mode, so mode number, record and framebuffer
 * size change together.
 */
#include "fake_graphics.h"

#include <string.h>

namespace {

char console_out_device; // its address is the console-out interface

EFI_GRAPHICS_OUTPUT_MODE_INFORMATION information(const fake_mode &mode)
{
    EFI_GRAPHICS_OUTPUT_MODE_INFORMATION info = {};
    info.HorizontalResolution = mode.width;
    info.VerticalResolution = mode.height;
    info.PixelFormat = mode.pixel_format;
    info.PixelInformation = mode.masks;
    info.PixelsPerScanLine = mode.pixels_per_line ? mode.pixels_per_line : mode.width;
    return info;
}

EFI_STATUS EFIAPI query_mode_entry(EFI_GRAPHICS_OUTPUT_PROTOCOL *self, uint32_t n, UINTN *size,
                                   EFI_GRAPHICS_OUTPUT_MODE_INFORMATION **info)
{
    fake_output *output = (fake_output *)self;
    // Logged before the checks, so rejected and failing queries are in the list too.
    output->queried.push_back(n);
    if (!size || !info)
        return EFI_INVALID_PARAMETER;
    if (n >= output->modes.size())
        return EFI_INVALID_PARAMETER;
    if (output->modes[n].query_fails) {
        if (output->modes[n].failed_query_writes_record) {
            output->failed_query_record = information(output->modes[n]);
            *info = &output->failed_query_record;
            *size = sizeof **info;
        }
        return EFI_DEVICE_ERROR;
    }
    EFI_STATUS status = fake_firmware::current().allocate_pool(EfiBootServicesData, sizeof **info,
                                                               (void **)info);
    if (status != EFI_SUCCESS)
        return status;
    **info = information(output->modes[n]);
    *size = sizeof **info;
    return EFI_SUCCESS;
}

EFI_STATUS EFIAPI set_mode_entry(EFI_GRAPHICS_OUTPUT_PROTOCOL *self, uint32_t n)
{
    fake_output *output = (fake_output *)self;
    output->set_modes.push_back(n);
    // Tested before the range, so a forced status also answers a mode number that does not exist;
    // the current mode stays as it was.
    if (output->set_mode_status != EFI_SUCCESS)
        return output->set_mode_status;
    if (n >= output->modes.size())
        return EFI_UNSUPPORTED;
    fake_output_show_mode(*output, n);
    return EFI_SUCCESS;
}

} // namespace

void fake_output_show_mode(fake_output &output, uint32_t n)
{
    output.mode.Mode = n;
    output.current_info = information(output.modes[n]);
    // Four bytes per pixel whatever the format: 800 by 600 without padding gives 1920000.
    output.mode.FrameBufferSize = (UINTN)output.current_info.PixelsPerScanLine *
                                  output.current_info.VerticalResolution * 4;
}

fake_output &fake_graphics::add_output(const std::vector<fake_mode> &modes, uint32_t current,
                                       bool console_out, uint64_t base)
{
    outputs.emplace_back();
    // Filled in place, because protocol.Mode and mode.Info point into this very element.
    fake_output &output = outputs.back();
    memset(&output.protocol, 0, sizeof output.protocol);
    output.protocol.QueryMode = query_mode_entry;
    output.protocol.SetMode = set_mode_entry;
    output.protocol.Mode = &output.mode;
    output.modes = modes;
    output.mode = {};
    output.mode.MaxMode = (uint32_t)modes.size();
    output.mode.Info = &output.current_info;
    output.mode.SizeOfInfo = sizeof output.current_info;
    output.mode.FrameBufferBase = base;
    // Needs modes to be assigned and mode to be cleared already: it reads modes[current] unchecked
    // and writes into mode.
    fake_output_show_mode(output, current);
    output.handle = fw_.new_handle();
    fw_.install_protocol(output.handle, EFI_GRAPHICS_OUTPUT_PROTOCOL_GUID, &output.protocol);
    if (console_out)
        fw_.install_protocol(output.handle, EFI_CONSOLE_OUT_DEVICE_GUID, &console_out_device);
    return output;
}
