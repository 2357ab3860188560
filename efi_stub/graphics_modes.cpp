#include "efi_stub/graphics_modes.h"

#include "efi_stub/console.h"
#include "efi_stub/pixel_masks.h"
#include "efi_stub/stub_globals.h"

namespace {

const uint32_t LIST_WAIT_MICROSECONDS = 10000000;

// Unsigned 32-bit product, as the comparison of modes defines it.
uint32_t area(const mode_summary &mode)
{
    return mode.width * mode.height;
}

bool matches_resolution(const mode_summary &mode)
{
    return mode.width == fb_request.width && mode.height == fb_request.height &&
           (fb_request.format < 0 || mode.pixel_format == (uint32_t)fb_request.format) &&
           (fb_request.depth == 0 || mode.depth == fb_request.depth);
}

uint32_t choose_numbered_mode(EFI_GRAPHICS_OUTPUT_PROTOCOL *output, uint32_t current, uint32_t max)
{
    uint32_t wanted = fb_request.mode;
    if (wanted == current)
        return current;
    if (wanted >= max) {
        log_message(LOG_ERROR "ERROR: Requested mode is invalid\n");
        return current;
    }
    mode_summary mode;
    if (!query_mode(output, wanted, &mode)) {
        log_message(LOG_ERROR "ERROR: Couldn't get mode information\n");
        return current;
    }
    if (!is_usable_format(mode.pixel_format)) {
        log_message(LOG_ERROR "ERROR: Invalid PixelFormat\n");
        return current;
    }
    return wanted;
}

uint32_t choose_resolution(EFI_GRAPHICS_OUTPUT_PROTOCOL *output, uint32_t current, uint32_t max)
{
    // The current mode wins over any lower-numbered match.
    if (matches_resolution(summarize_mode(output->Mode->Info)))
        return current;
    for (uint32_t n = 0; n < max; n++) {
        mode_summary mode;
        if (n == current || !query_mode(output, n, &mode) || !is_usable_format(mode.pixel_format))
            continue;
        if (matches_resolution(mode))
            return n;
    }
    log_message(LOG_ERROR "ERROR: Couldn't find requested mode\n");
    return current;
}

// Largest area, then greatest depth; ties to the current mode, then to
// the lowest number.
uint32_t choose_largest(EFI_GRAPHICS_OUTPUT_PROTOCOL *output, uint32_t current, uint32_t max)
{
    uint32_t best = current;
    mode_summary best_mode = summarize_mode(output->Mode->Info);
    for (uint32_t n = 0; n < max; n++) {
        mode_summary mode;
        if (n == current || !query_mode(output, n, &mode) || !is_usable_format(mode.pixel_format))
            continue;
        if (area(mode) > area(best_mode) ||
            (area(mode) == area(best_mode) && mode.depth > best_mode.depth)) {
            best = n;
            best_mode = mode;
        }
    }
    return best;
}

const char *format_name(uint32_t pixel_format)
{
    switch (pixel_format) {
    case PixelRedGreenBlueReserved8BitPerColor: return "rgb";
    case PixelBlueGreenRedReserved8BitPerColor: return "bgr";
    case PixelBitMask: return "";
    case PixelBltOnly: return "blt";
    default: return "xxx";
    }
}

void list_modes(EFI_GRAPHICS_OUTPUT_PROTOCOL *output, uint32_t current, uint32_t max)
{
    log_message("Available graphics modes are 0-%u\n", max - 1);
    console_write_utf8("  * = current mode\n  - = unusable mode\n");
    for (uint32_t n = 0; n < max; n++) {
        mode_summary mode;
        if (!query_mode(output, n, &mode))
            continue;
        // Only bit-mask modes show their depth; "%.0hhu" prints nothing for 0.
        uint32_t depth = mode.pixel_format == PixelBitMask ? mode.depth : 0;
        log_message("Mode %3u %c%c: Resolution %ux%u-%s%.0hhu\n", n, n == current ? '*' : ' ',
                    is_usable_format(mode.pixel_format) ? ' ' : '-', mode.width, mode.height,
                    format_name(mode.pixel_format), depth);
    }
    console_write_utf8("\nPress any key to continue (or wait 10 seconds)\n");

    EFI_INPUT_KEY key;
    EFI_STATUS status = wait_for_key_or_timeout(LIST_WAIT_MICROSECONDS, &key);
    if (status != EFI_SUCCESS && status != EFI_TIMEOUT) {
        log_message(LOG_ERROR "ERROR: Unable to read key, continuing in 10 seconds\n");
        system_table->BootServices->Stall(LIST_WAIT_MICROSECONDS);
    }
}

} // namespace

bool is_usable_format(uint32_t pixel_format)
{
    return (int32_t)pixel_format <= (int32_t)PixelBitMask;
}

mode_summary summarize_mode(const EFI_GRAPHICS_OUTPUT_MODE_INFORMATION *info)
{
    const EFI_PIXEL_BITMASK &masks = info->PixelInformation;
    return {info->HorizontalResolution, info->VerticalResolution, info->PixelFormat,
            mask_span_bits(info->PixelFormat, masks.RedMask, masks.GreenMask, masks.BlueMask,
                           masks.ReservedMask)};
}

bool query_mode(EFI_GRAPHICS_OUTPUT_PROTOCOL *output, uint32_t mode, mode_summary *summary)
{
    UINTN info_size = 0;
    EFI_GRAPHICS_OUTPUT_MODE_INFORMATION *info = nullptr;
    if (EFI_ERROR(output->QueryMode(output, mode, &info_size, &info)))
        return false;
    if (!info)
        return false;
    *summary = summarize_mode(info);
    system_table->BootServices->FreePool(info);
    return true;
}

uint32_t choose_requested_mode(EFI_GRAPHICS_OUTPUT_PROTOCOL *output)
{
    uint32_t current = output->Mode->Mode;
    uint32_t max = output->Mode->MaxMode;
    switch (fb_request.kind) {
    case FB_REQUEST_MODE: return choose_numbered_mode(output, current, max);
    case FB_REQUEST_RESOLUTION: return choose_resolution(output, current, max);
    case FB_REQUEST_AUTO: return choose_largest(output, current, max);
    case FB_REQUEST_LIST: list_modes(output, current, max); return current;
    default: return current;
    }
}
