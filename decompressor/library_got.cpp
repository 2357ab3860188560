#include "decompressor/library_got.h"

#include <stdint.h>

extern "C" {
// Bounds of the linker's GOT and the image's link base, from image.ld.S.
extern uintptr_t library_got_start[];
extern uintptr_t library_got_end[];
extern char image_base[];
}

// The offset the slots hold now. In .data: BSS is not cleared yet when this
// first runs.
[[gnu::section(".data.library_got")]] static uintptr_t applied_offset = 0;

extern "C" void rebase_library_got(void)
{
    // image_base is linked at 0: its run-time address is the load offset.
    const uintptr_t offset = reinterpret_cast<uintptr_t>(image_base);
    const uintptr_t change = offset - applied_offset;
    for (uintptr_t *slot = library_got_start; slot < library_got_end; slot++)
        *slot += change;
    applied_offset = offset;
}
