#include "efi_stub/memory_map.h"

#include "efi_stub/stub_globals.h"

namespace {

// Only sizes the first request; the firmware's descriptor size is used
// from then on.
const uint32_t FIRST_REQUEST_SLOTS = 32;

} // namespace

EFI_STATUS fetch_memory_map(const map_request *request)
{
    EFI_BOOT_SERVICES *bs = system_table->BootServices;
    uint32_t desc_size = sizeof(EFI_MEMORY_DESCRIPTOR);
    uint32_t map_size = FIRST_REQUEST_SLOTS * desc_size;
    *request->desc_size = desc_size;
    *request->map_size = map_size;
    *request->buff_size = map_size;

    for (;;) {
        uint32_t buff_size = map_size;
        void *buffer;
        EFI_STATUS status = bs->AllocatePool(EfiLoaderData, buff_size, &buffer);
        if (EFI_ERROR(status))
            return status;

        UINTN size = buff_size;
        UINTN key = 0;
        UINTN reported_desc_size = 0;
        uint32_t version = 0;
        status = bs->GetMemoryMap(&size, (EFI_MEMORY_DESCRIPTOR *)buffer, &key, &reported_desc_size,
                                  &version);
        map_size = (uint32_t)size;
        desc_size = (uint32_t)reported_desc_size;
        *request->map_size = map_size;
        *request->desc_size = desc_size;
        *request->buff_size = buff_size;

        // Exact: only a map or a size answer goes on, not a warning.
        if (status != EFI_SUCCESS && status != EFI_BUFFER_TOO_SMALL) {
            bs->FreePool(buffer);
            return status;
        }
        if (!descriptor_stride_walkable(desc_size)) {
            bs->FreePool(buffer);
            return EFI_UNSUPPORTED;
        }
        // Free whole slots (buff_size - map_size) / desc_size below 8,
        // tested without dividing; 64 bits keep the sums from wrapping.
        uint64_t spare_needed = (uint64_t)MEMORY_MAP_SPARE_SLOTS * desc_size;
        if (status == EFI_BUFFER_TOO_SMALL || map_size > buff_size ||
            (uint64_t)(buff_size - map_size) < spare_needed) {
            bs->FreePool(buffer);
            uint64_t grown = (uint64_t)map_size + spare_needed;
            if (grown > 0xffffffffu)
                return EFI_OUT_OF_RESOURCES;
            map_size = (uint32_t)grown;
            *request->map_size = map_size;
            *request->buff_size = map_size;
            continue;
        }

        if (request->map_key)
            *request->map_key = (uint32_t)key;
        if (request->desc_ver)
            *request->desc_ver = version;
        *request->map = (EFI_MEMORY_DESCRIPTOR *)buffer;
        return EFI_SUCCESS;
    }
}
