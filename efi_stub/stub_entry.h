// The EFI application's entry and its one way out: the decompressor's
// re-entry point.
#pragma once

#include <stdint.h>

#include "efi_stub/uefi.h"

extern "C" {
// The PE entry point. Returns to the firmware only when the boot fails.
EFI_STATUS stub_entry(EFI_HANDLE image_handle, EFI_SYSTEM_TABLE *table);

// The decompressor's continuation after boot services have ended: decodes
// the kernel to kernel_dest and enters it with the tree. Never returns.
[[noreturn]] void uefi_reentry(uint32_t kernel_dest, const void *tree, uint32_t tree_size);
}
