// Bounded formatted output for the stub (no C library at run time).
//
// Conversions: c d i o p s u x X and "%%", with the flags - + space # 0,
// width and precision (digits or '*'), and the lengths hh h l ll. With l,
// %s and %c read UTF-16 and write UTF-8. l integers are 32 bits on the
// target (long); %p takes a pointer-sized slot.
#pragma once

#include <stdarg.h>
#include <stdint.h>

// Formats into buffer, storing at most size bytes including the NUL, which
// is stored whenever size is not 0. Returns the length the whole output
// would have (NUL not counted), capped at 0x7fffffff. An unknown
// conversion ends the output at that directive.
int32_t format_string_va(char *buffer, uint32_t size, const char *format, va_list args);
int32_t format_string(char *buffer, uint32_t size, const char *format, ...);

// Width or precision at *cursor: digits, or '*' taking the next int
// argument; anything else gives 0 and leaves the cursor alone.
int32_t read_format_number(const char **cursor, va_list *args);

// Decimal helpers built on multiplications only.
// Writes value mod 10000 as four digits into the four bytes before end and
// returns value div 10000 (exact for value < 1,128,862,040).
uint32_t emit_low_four_digits(char *end, uint32_t value);
// Writes value (< 10000) as four digits, leading zeros included, before end.
void emit_four_digits(char *end, uint32_t value);
