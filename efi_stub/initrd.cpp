#include "efi_stub/initrd.h"

#include "efi_stub/console.h"
#include "efi_stub/placement.h"
#include "efi_stub/stub_globals.h"

namespace {

struct [[gnu::packed]] vendor_media_device_path {
    EFI_DEVICE_PATH_PROTOCOL vendor;
    EFI_GUID guid;
    EFI_DEVICE_PATH_PROTOCOL end;
};
static_assert(sizeof(vendor_media_device_path) == 24);

const vendor_media_device_path initrd_media_device_path = {
    {0x04, 0x03, {0x14, 0x00}}, // media device path, vendor, 20 bytes
    DRAVO_EFI_INITRD_MEDIA_GUID,
    {0x7f, 0xff, {0x04, 0x00}}, // end of the entire device path
};

// UINTN is 64 bits on hosted builds: sizes must still fit the stub's.
bool fits_in_32_bits(uint64_t value)
{
    return value <= 0xffffffffu;
}

} // namespace

EFI_STATUS load_initrd_from_media_path(EFI_LOADED_IMAGE_PROTOCOL *loaded_image, uint32_t *addr,
                                       uint32_t *size, uint32_t preferred_limit,
                                       uint32_t hard_limit)
{
    (void)loaded_image;
    (void)preferred_limit;
    if (!addr || !size)
        return EFI_INVALID_PARAMETER;
    EFI_BOOT_SERVICES *boot = system_table->BootServices;

    // The firmware only moves this pointer along the path; it never writes
    // through it.
    EFI_DEVICE_PATH_PROTOCOL *path = (EFI_DEVICE_PATH_PROTOCOL *)&initrd_media_device_path;
    EFI_HANDLE handle = nullptr;
    EFI_STATUS status = boot->LocateDevicePath(&EFI_LOAD_FILE2_PROTOCOL_GUID, &path, &handle);
    EFI_LOAD_FILE2_PROTOCOL *load_file = nullptr;
    if (!EFI_ERROR(status))
        status = boot->HandleProtocol(handle, &EFI_LOAD_FILE2_PROTOCOL_GUID, (void **)&load_file);
    if (status == EFI_NOT_FOUND) {
        *addr = 0;
        *size = 0;
        return EFI_SUCCESS;
    }
    if (EFI_ERROR(status))
        return status;

    UINTN probed = 0;
    status = load_file->LoadFile(load_file, path, 0, &probed, nullptr);
    if (status != EFI_BUFFER_TOO_SMALL || !fits_in_32_bits(probed))
        return EFI_LOAD_ERROR;

    uint32_t buffer = 0;
    status = alloc_pages_below((uint32_t)probed, &buffer, hard_limit);
    if (status == EFI_NOT_FOUND) {
        *addr = 0;
        *size = 0;
        return EFI_SUCCESS;
    }
    if (EFI_ERROR(status))
        return status;

    // A driver that claims to have loaded more than the pages hold is
    // treated like one that failed.
    UINTN loaded = probed;
    status = load_file->LoadFile(load_file, path, 0, &loaded, (void *)(uintptr_t)buffer);
    if (EFI_ERROR(status) || loaded > probed) {
        free_page_span((uint32_t)probed, buffer);
        return EFI_LOAD_ERROR;
    }

    // A driver that delivers less than it announced keeps only the pages
    // its bytes need: the caller releases the initrd by its size.
    const uint32_t allocated_pages = pages_for_bytes((uint32_t)probed);
    const uint32_t kept_pages = pages_for_bytes((uint32_t)loaded);
    if (kept_pages == 0) {
        free_page_span((uint32_t)probed, buffer);
        *addr = 0;
        *size = 0;
        return EFI_SUCCESS;
    }
    if (kept_pages < allocated_pages)
        free_page_span((allocated_pages - kept_pages) * EFI_PAGE_SIZE,
                       buffer + kept_pages * EFI_PAGE_SIZE);

    *addr = buffer;
    *size = (uint32_t)loaded;
    log_message(LOG_INFO "Loaded initrd from DRAVO_EFI_INITRD_MEDIA_GUID device path\n");
    return EFI_SUCCESS;
}
