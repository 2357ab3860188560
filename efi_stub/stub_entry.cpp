// The PE entry point that UEFI firmware calls.
#include <stdint.h>

extern "C" uint32_t stub_entry(void *image_handle, void *system_table_pointer)
{
    (void)image_handle;
    (void)system_table_pointer;
    return 0x80000001u; // EFI_LOAD_ERROR: the UEFI path is not built yet
}
