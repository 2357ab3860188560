// The PE entry point that UEFI firmware calls.
#include "decompressor/library_got.h"

#include <stdint.h>

extern "C" uint32_t stub_entry(void *image_handle, void *system_table_pointer)
{
    // The firmware applies no relocation: the device-tree library's slots
    // are made to point into the image before anything can call it.
    rebase_library_got();
    (void)image_handle;
    (void)system_table_pointer;
    return 0x80000001u; // EFI_LOAD_ERROR: the UEFI path is not built yet
}
