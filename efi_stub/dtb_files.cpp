#include "efi_stub/dtb_files.h"

#include "common/string.h"
#include "efi_stub/console.h"
#include "efi_stub/placement.h"
#include "efi_stub/stub_globals.h"

namespace {

const uint32_t MAX_NAME_UNITS = 255;
// Totals stop short of 4 GiB so that rounding up to whole pages cannot wrap.
const uint64_t MAX_TOTAL = 0xfffff000u;

// GetInfo's record; the name to open is built in its FileName room first.
struct file_info_record {
    EFI_FILE_INFO info;
    CHAR16 name[MAX_NAME_UNITS + 1];
};
static_assert(sizeof(file_info_record) == 592);

struct option_text {
    const CHAR16 *units;
    uint32_t length;   // in units
    uint32_t position; // where the search goes on
};

// Finds the next prefix with at least one unit after it and builds the
// name that follows into name. false when there is none.
bool next_file_name(option_text *text, const CHAR16 *prefix, uint32_t prefix_size, CHAR16 *name)
{
    uint32_t prefix_units = (prefix_size + 1) >> 1;
    uint32_t i = text->position;
    for (;; i++) {
        if ((uint64_t)i + prefix_units >= text->length)
            return false;
        if (memcmp(text->units + i, prefix, prefix_size) == 0)
            break;
    }
    uint32_t j = i + prefix_units;
    while (j < text->length && (text->units[j] == '\\' || text->units[j] == '/'))
        j++;
    uint32_t n = 0;
    while (j < text->length && n < MAX_NAME_UNITS) {
        CHAR16 unit = text->units[j++];
        if (unit == 0 || unit == '\n' || unit == ' ')
            break;
        name[n++] = unit == '/' ? '\\' : unit;
    }
    name[n] = 0;
    text->position = j;
    return true;
}

EFI_STATUS allocate_file_pages(uint32_t total, uint32_t preferred_limit, uint32_t hard_limit,
                               uint32_t *addr)
{
    if (preferred_limit < hard_limit) {
        EFI_STATUS status = alloc_pages_below(total, addr, preferred_limit);
        if (status != EFI_OUT_OF_RESOURCES)
            return status;
    }
    return alloc_pages_below(total, addr, hard_limit);
}

// Reads size bytes of file to destination; a Read that fails, delivers
// nothing or claims more than was asked for ends it.
EFI_STATUS read_whole_file(EFI_FILE_PROTOCOL *file, uint8_t *destination, uint32_t size)
{
    while (size > 0) {
        UINTN count = size;
        EFI_STATUS status = file->Read(file, &count, destination);
        if (EFI_ERROR(status))
            return status;
        if (count == 0 || count > size)
            return EFI_LOAD_ERROR;
        destination += count;
        size -= (uint32_t)count;
    }
    return EFI_SUCCESS;
}

// A failed load gives back what it holds, latest first: the open file
// (null: none), the volume, then the buffer of buffer_bytes bytes.
EFI_STATUS release_after_failure(EFI_FILE_PROTOCOL *file, EFI_FILE_PROTOCOL *volume,
                                 uint32_t buffer_bytes, uint32_t buffer, EFI_STATUS status)
{
    if (file)
        file->Close(file);
    volume->Close(volume);
    free_page_span(buffer_bytes, buffer);
    return status;
}

} // namespace

void load_options_hook(void **load_options, uint32_t *load_options_size)
{
    (void)load_options;
    (void)load_options_size;
}

EFI_STATUS load_option_files(EFI_LOADED_IMAGE_PROTOCOL *loaded_image, const CHAR16 *prefix,
                             uint32_t prefix_size, uint32_t preferred_limit, uint32_t hard_limit,
                             uint32_t *addr, uint32_t *size)
{
    if (!addr || !size)
        return EFI_INVALID_PARAMETER;
    EFI_BOOT_SERVICES *boot = system_table->BootServices;

    void *options = loaded_image->LoadOptions;
    uint32_t options_size = loaded_image->LoadOptionsSize;
    load_options_hook(&options, &options_size);
    option_text text = {(const CHAR16 *)options, options ? options_size >> 1 : 0, 0};

    EFI_FILE_PROTOCOL *volume = nullptr;
    uint32_t buffer = 0, total = 0;
    file_info_record info;
    while (next_file_name(&text, prefix, prefix_size, info.name)) {
        EFI_STATUS status;
        if (!volume) {
            EFI_SIMPLE_FILE_SYSTEM_PROTOCOL *fs_proto = nullptr;
            status = boot->HandleProtocol(loaded_image->DeviceHandle,
                                          &EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID,
                                          (void **)&fs_proto);
            if (EFI_ERROR(status)) {
                log_message(LOG_ERROR "ERROR: Failed to handle fs_proto\n");
                return status;
            }
            status = fs_proto->OpenVolume(fs_proto, &volume);
            if (EFI_ERROR(status)) {
                log_message(LOG_ERROR "ERROR: Failed to open volume\n");
                return status;
            }
        }

        EFI_FILE_PROTOCOL *file = nullptr;
        status = volume->Open(volume, &file, info.name, EFI_FILE_MODE_READ, 0);
        if (EFI_ERROR(status)) {
            log_message(LOG_ERROR "ERROR: Failed to open file: %ls\n", info.name);
            return release_after_failure(nullptr, volume, total, buffer, status);
        }
        UINTN info_size = sizeof info;
        status = file->GetInfo(file, &EFI_FILE_INFO_ID, &info_size, &info);
        if (EFI_ERROR(status)) {
            log_message(LOG_ERROR "ERROR: Failed to get file info\n");
            return release_after_failure(file, volume, total, buffer, status);
        }

        // A file of 4 GiB or more, or a total that outgrows 32 bits, can
        // have no buffer: it fails like an allocation.
        uint64_t new_total = (uint64_t)total + info.info.FileSize;
        status = EFI_SUCCESS;
        if (info.info.FileSize > MAX_TOTAL || new_total > MAX_TOTAL) {
            status = EFI_OUT_OF_RESOURCES;
        } else if (pages_for_bytes((uint32_t)new_total) > pages_for_bytes(total)) {
            uint32_t new_buffer = 0;
            status = allocate_file_pages((uint32_t)new_total, preferred_limit, hard_limit,
                                         &new_buffer);
            if (!EFI_ERROR(status)) {
                if (buffer)
                    memcpy((void *)(uintptr_t)new_buffer, (const void *)(uintptr_t)buffer, total);
                free_page_span(total, buffer);
                buffer = new_buffer;
            }
        }
        if (EFI_ERROR(status)) {
            log_message(LOG_ERROR "ERROR: Failed to allocate memory for files\n");
            return release_after_failure(file, volume, total, buffer, status);
        }

        status = read_whole_file(file, (uint8_t *)(uintptr_t)buffer + total,
                                 (uint32_t)new_total - total);
        if (EFI_ERROR(status)) {
            log_message(LOG_ERROR "ERROR: Failed to read file\n");
            return release_after_failure(file, volume, (uint32_t)new_total, buffer, status);
        }
        file->Close(file);
        total = (uint32_t)new_total;
    }

    *addr = buffer;
    *size = total;
    if (volume)
        volume->Close(volume);
    return EFI_SUCCESS;
}
