// Unsigned 32-bit division of the Arm run-time ABI: the only division the
// image performs. A zero divisor ends in the decompressor's fatal halt.
#pragma once

#include <stdint.h>

extern "C" {
uint32_t __aeabi_uidiv(uint32_t numerator, uint32_t denominator);
// Called for a zero divisor; never returns.
[[noreturn]] void report_division_by_zero(void);
}
