#include "efi_stub/graphics.h"

#include "common/string.h"
#include "efi_stub/console.h"
#include "efi_stub/graphics_modes.h"
#include "efi_stub/pixel_masks.h"
#include "efi_stub/stub_globals.h"

namespace {

bool has_usable_current_mode(const EFI_GRAPHICS_OUTPUT_PROTOCOL *output)
{
    return output->Mode && output->Mode->Info && is_usable_format(output->Mode->Info->PixelFormat);
}

// The output of the console-out device, else the first usable one.
EFI_GRAPHICS_OUTPUT_PROTOCOL *choose_output(const EFI_GUID *protocol, EFI_HANDLE *handles,
                                            UINTN count)
{
    EFI_BOOT_SERVICES *boot = system_table->BootServices;
    EFI_GRAPHICS_OUTPUT_PROTOCOL *first_usable = nullptr;
    for (UINTN i = 0; i < count; i++) {
        EFI_GRAPHICS_OUTPUT_PROTOCOL *output = nullptr;
        if (EFI_ERROR(boot->HandleProtocol(handles[i], protocol, (void **)&output)) || !output ||
            !has_usable_current_mode(output))
            continue;
        void *console_out;
        EFI_STATUS status = boot->HandleProtocol(handles[i], &EFI_CONSOLE_OUT_DEVICE_GUID,
                                                 &console_out);
        if (!EFI_ERROR(status))
            return output;
        if (!first_usable)
            first_usable = output;
    }
    return first_usable;
}

void fill_record(display_info *record, const EFI_GRAPHICS_OUTPUT_PROTOCOL_MODE *mode)
{
    const EFI_GRAPHICS_OUTPUT_MODE_INFORMATION *info = mode->Info;
    record->display_type = DISPLAY_TYPE_EFI_FRAMEBUFFER;
    record->fb_width = (uint16_t)info->HorizontalResolution;
    record->fb_height = (uint16_t)info->VerticalResolution;
    record->fb_base_low = (uint32_t)mode->FrameBufferBase;
    record->fb_base_high = (uint32_t)(mode->FrameBufferBase >> 32);
    if (record->fb_base_high)
        record->fb_flags |= DISPLAY_FLAG_BASE_ABOVE_4G;
    record->fb_pages = 1;

    if (info->PixelFormat == PixelBitMask) {
        const EFI_PIXEL_BITMASK &masks = info->PixelInformation;
        mask_shift_width(masks.RedMask, &record->red_shift, &record->red_width);
        mask_shift_width(masks.GreenMask, &record->green_shift, &record->green_width);
        mask_shift_width(masks.BlueMask, &record->blue_shift, &record->blue_width);
        mask_shift_width(masks.ReservedMask, &record->reserved_shift, &record->reserved_width);
        record->fb_depth = (uint16_t)(record->red_width + record->green_width + record->blue_width +
                                      record->reserved_width);
        record->fb_line_length = (uint16_t)((info->PixelsPerScanLine * record->fb_depth) >> 3);
    } else {
        bool rgb = info->PixelFormat == PixelRedGreenBlueReserved8BitPerColor;
        record->red_width = record->green_width = record->blue_width = 8;
        record->reserved_width = 8;
        record->red_shift = rgb ? 0 : 16;
        record->green_shift = 8;
        record->blue_shift = rgb ? 16 : 0;
        record->reserved_shift = 24;
        record->fb_depth = 32;
        record->fb_line_length = (uint16_t)(info->PixelsPerScanLine * 4);
    }
    record->fb_size = (uint32_t)record->fb_line_length * record->fb_height;
    record->fb_flags |= DISPLAY_FLAG_VALID;
}

} // namespace

display_info *install_display_info_table(void)
{
    EFI_BOOT_SERVICES *boot = system_table->BootServices;
    display_info *record = nullptr;
    if (EFI_ERROR(boot->AllocatePool(EfiRuntimeServicesData, sizeof *record, (void **)&record)))
        return nullptr;
    memset(record, 0, sizeof *record);
    if (EFI_ERROR(boot->InstallConfigurationTable(&DISPLAY_INFO_TABLE_GUID, record))) {
        boot->FreePool(record);
        return nullptr;
    }
    return record;
}

void remove_display_info_table(display_info *record)
{
    if (!record)
        return;
    EFI_BOOT_SERVICES *boot = system_table->BootServices;
    boot->InstallConfigurationTable(&DISPLAY_INFO_TABLE_GUID, nullptr);
    boot->FreePool(record);
}

EFI_STATUS setup_framebuffer(display_info *record, const EFI_GUID *protocol,
                             uint32_t handle_buffer_size)
{
    EFI_BOOT_SERVICES *boot = system_table->BootServices;
    EFI_HANDLE *handles = nullptr;
    EFI_STATUS status = boot->AllocatePool(EfiLoaderData, handle_buffer_size, (void **)&handles);
    if (EFI_ERROR(status))
        return status;

    UINTN size = handle_buffer_size;
    status = boot->LocateHandle(ByProtocol, protocol, nullptr, &size, handles);
    if (EFI_ERROR(status)) {
        boot->FreePool(handles);
        return status;
    }
    // Never trust a size beyond the buffer the firmware was given.
    if (size > handle_buffer_size)
        size = handle_buffer_size;

    EFI_GRAPHICS_OUTPUT_PROTOCOL *output = choose_output(protocol, handles,
                                                         size / sizeof(EFI_HANDLE));
    if (!output) {
        boot->FreePool(handles);
        return EFI_NOT_FOUND;
    }

    uint32_t target = choose_requested_mode(output);
    if (target != output->Mode->Mode && EFI_ERROR(output->SetMode(output, target)))
        log_message(LOG_ERROR "ERROR: Failed to set requested mode\n");

    fill_record(record, output->Mode);
    boot->FreePool(handles);
    return EFI_SUCCESS;
}
