// The device-tree library is built with the stack protector: its guard word
// and the routine it calls when a canary was overwritten.
#include "decompressor/halt.h"

#include <stdint.h>

// No source of randomness exists this early; a fixed value with a zero byte
// still stops string overruns.
extern "C" {
[[gnu::section(".data.stack_guard")]] uintptr_t __stack_chk_guard = 0x00e1d4a9;

[[noreturn]] void __stack_chk_fail(void)
{
    report_stack_corruption();
}
}
