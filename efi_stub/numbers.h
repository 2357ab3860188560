// Number parsing shared by the option parsers.
#pragma once

#include <stdint.h>

// Reads digits of `base` (2 to 16) from text; base 0 detects "0x"/"0X"
// followed by a hex digit (16, prefix skipped), a leading "0" (8) or
// decimal. No blanks skipped, no sign, no overflow test: the digits
// accumulate in 64 bits. *end (when end is not null) receives the first
// byte that is not a digit.
uint64_t parse_unsigned_number(const char *text, const char **end, unsigned base);

// An optional '-' and then parse_unsigned_number; the low 32 bits are
// negated after a '-'.
int32_t parse_signed_number(const char *text, const char **end, unsigned base);
