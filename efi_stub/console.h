// The stub's console: levelled messages and UTF-8 text through the
// firmware's ConOut, and a key-or-timeout wait on ConIn.
#pragma once

#include <stdint.h>

#include "efi_stub/uefi.h"

// Level pairs that begin a message: 0x01 and the level digit. A message
// prints when its level is below log_threshold.
#define LOG_ERROR                                                                                  \
    "\001"                                                                                         \
    "3"
#define LOG_WARNING                                                                                \
    "\001"                                                                                         \
    "4"
#define LOG_INFO                                                                                   \
    "\001"                                                                                         \
    "6"
#define LOG_DEBUG                                                                                  \
    "\001"                                                                                         \
    "7"
// Marks a message as having no level (the pair is dropped).
#define LOG_CONTINUE                                                                               \
    "\001"                                                                                         \
    "c"

// Prints a message through a 256-byte buffer, levelled messages after
// "EFI stub: ". Returns 0 when filtered out, the formatted length when it
// was written whole, -1 when it was cut (and "[Message truncated]\n"
// followed).
int32_t log_message(const char *format, ...);

// Writes UTF-8 text as UTF-16 in chunks of at most 127 units, LF as CR LF;
// invalid bytes are shown as their Latin-1 characters.
void console_write_utf8(const char *text);

// Hands one NUL-terminated string to ConOut->OutputString.
EFI_STATUS console_write_utf16(const CHAR16 *text);

// Waits for a key on ConIn or for the given time, whichever comes first.
// EFI_SUCCESS (or ReadKeyStroke's status) with *key filled when a key came
// first, EFI_TIMEOUT when the time ran out, EFI_UNSUPPORTED without ConIn,
// else the status of the failing service.
EFI_STATUS wait_for_key_or_timeout(uint32_t microseconds, EFI_INPUT_KEY *key);
