#include "efi_stub/image_check.h"

#include "image/layout.h"

extern "C" {
// From the link layout: the image's first byte, the end of its file and
// the file's last word.
extern const uint8_t image_base[];
extern const uint8_t image_end[];
extern const uint32_t image_end_marker;
}

extern "C" bool image_is_complete(const EFI_LOADED_IMAGE_PROTOCOL *loaded_image)
{
    const uint32_t file_size = uint32_t(image_end - image_base);
    if (loaded_image->ImageSize < file_size)
        return false;
    // The size the firmware reports may be the header's, not the file's:
    // the last word tells whether the file's end was really loaded.
    return image_end_marker == IMAGE_END_MARKER;
}
