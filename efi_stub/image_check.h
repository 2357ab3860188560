// Whether the firmware handed the stub the whole image file.
#pragma once

#include "efi_stub/uefi.h"

extern "C" {
// True when the loaded image is at least as long as the image's own file
// and ends in the file's last word. A cut file lacks its payload, its
// global offset table or the stub's variables.
bool image_is_complete(const EFI_LOADED_IMAGE_PROTOCOL *loaded_image);
}
