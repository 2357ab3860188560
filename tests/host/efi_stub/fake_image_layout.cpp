#include "fake_image_layout.h"

#include "image/layout.h"

#include <cstring>

extern "C" {
alignas(8) uint8_t fake_image_file[fake_image_file_size];
}

// The linker script's symbols, placed in the fake file.
asm(".globl image_base\n.set image_base, fake_image_file\n"
    ".globl image_end\n.set image_end, fake_image_file + 0x2000\n"
    ".globl image_end_marker\n.set image_end_marker, fake_image_file + 0x1ffc\n");
static_assert(fake_image_file_size == 0x2000, "the symbols above assume it");

void fake_image_set_complete(bool complete)
{
    const uint32_t word = complete ? IMAGE_END_MARKER : 0;
    memcpy(fake_image_file + fake_image_file_size - 4, &word, 4);
}

// Complete until a test says otherwise.
static const bool initially_complete = (fake_image_set_complete(true), true);
