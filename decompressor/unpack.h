// Decoding of the XZ payload into the kernel's place.
#pragma once

#include <stdint.h>

extern "C" {
typedef void (*unpack_error_callback)(const char *message);

// Records its arguments in BSS, then decodes the payload to output, at most
// as many bytes as the payload's size word gives. Returns only after a
// successful decode; any failure ends in halt_with_message.
void unpack_kernel(uintptr_t output, uintptr_t heap_start, uintptr_t heap_end,
                   uint32_t machine_number);

// Decodes a whole XZ stream (followed by anything, such as its size word) in
// one call, writing at most output_size bytes. 0 on success; -1 after
// callback has been given the reason (a stream that decodes to more than
// output_size bytes is reported as corrupt).
int xz_unpack_buffer(const uint8_t *input, uint32_t length, uint8_t *output, uint32_t output_size,
                     unpack_error_callback callback);
}
