// The initial RAM disk, from whoever installs EFI_LOAD_FILE2_PROTOCOL on
// the vendor media device path of DRAVO_EFI_INITRD_MEDIA_GUID.
#pragma once

#include <stdint.h>

#include "efi_stub/uefi.h"

static constexpr EFI_GUID DRAVO_EFI_INITRD_MEDIA_GUID = {
    0x5568e427, 0x68fc, 0x4f3d, {0xac, 0x74, 0xca, 0x55, 0x52, 0x31, 0xcc, 0x68}};

// Loads the initial RAM disk into EfiLoaderData pages ending at or below
// hard_limit: *addr and *size on success, both 0 when there is none (no
// driver on the path, no pages below the limit, or a load of no bytes).
// The pages held afterwards are those that *size bytes need. EFI_LOAD_ERROR when
// the driver misbehaves (its pages are released); other failures are
// returned as they came. loaded_image and preferred_limit are not used.
EFI_STATUS load_initrd_from_media_path(EFI_LOADED_IMAGE_PROTOCOL *loaded_image, uint32_t *addr,
                                       uint32_t *size, uint32_t preferred_limit,
                                       uint32_t hard_limit);
