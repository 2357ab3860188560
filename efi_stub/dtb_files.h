// Files named in the load options, read from the volume the image was
// loaded from into one buffer of whole pages.
#pragma once

#include <stdint.h>

#include "efi_stub/uefi.h"

// Reads every file named after prefix (UTF-16 units, prefix_size bytes,
// found anywhere in the load options) and concatenates them, in the order
// named, into EfiLoaderData pages that end at or below preferred_limit
// (when it lies below hard_limit and has room) or hard_limit. On success
// *addr is the buffer (0 when no file was named or all were empty) and
// *size the total; the caller frees it with free_page_span. On failure an
// error is printed, everything acquired is released and the outs are left
// alone. A total that would not fit in 32 bits fails as an allocation.
EFI_STATUS load_option_files(EFI_LOADED_IMAGE_PROTOCOL *loaded_image, const CHAR16 *prefix,
                             uint32_t prefix_size, uint32_t preferred_limit, uint32_t hard_limit,
                             uint32_t *addr, uint32_t *size);

// Sees the load options before load_option_files does; changes nothing.
void load_options_hook(void **load_options, uint32_t *load_options_size);
