// The kernel command line, made from the image's UTF-16 load options.
#pragma once

#include <stdint.h>

#include "efi_stub/uefi.h"

// Longest command line in bytes, NUL included.
#define COMMAND_LINE_MAX_SIZE 1024u

// Converts the load options to a NUL-terminated UTF-8 command line of at
// most 1023 bytes in EfiLoaderData pool memory (the caller frees it).
// Everything from the first LF or NUL on is dropped; a text that is too
// long is cut before its last unquoted blank. On success *size receives
// the buffer's size (text + NUL, never 0); NULL when AllocatePool fails.
char *load_options_to_command_line(EFI_LOADED_IMAGE_PROTOCOL *image, uint32_t *size);
