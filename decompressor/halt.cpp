#include "decompressor/halt.h"

extern "C" void output_text(const char *text)
{
    // Walks the text as a console writer would; there is no device to feed.
    while (*text)
        text++;
}

extern "C" [[noreturn]] void halt_with_message(const char *text)
{
    output_text("\n\n");
    output_text(text);
    output_text("\n\n -- System halted");
    // Caches, MMU and interrupt masks stay as they are.
    for (;;)
        asm volatile("" ::: "memory");
}

extern "C" [[noreturn]] void report_division_by_zero(void)
{
    halt_with_message("Attempting division by 0!");
}

extern "C" [[noreturn]] void report_stack_corruption(void)
{
    halt_with_message("stack-protector: Kernel stack is corrupted\n");
}

extern "C" [[noreturn]] void report_buffer_overflow(const char *)
{
    halt_with_message("detected buffer overflow");
}
