// Latin-1 (ISO 8859-1) byte classification: one set of class bits per byte.
#pragma once

#include <stdint.h>

enum : uint8_t {
    CHAR_CLASS_UPPER = 0x01,
    CHAR_CLASS_LOWER = 0x02,
    CHAR_CLASS_DIGIT = 0x04,
    CHAR_CLASS_CONTROL = 0x08,
    CHAR_CLASS_PUNCT = 0x10,
    CHAR_CLASS_BLANK = 0x20, // TAB, LF, VT, FF, CR, space, 0xA0
    CHAR_CLASS_HEX_LETTER = 0x40,
    CHAR_CLASS_HARD_SPACE = 0x80,
};

extern "C" const uint8_t char_class_table[256];

inline bool char_is_blank(char c)
{
    return (char_class_table[(uint8_t)c] & CHAR_CLASS_BLANK) != 0;
}

inline bool char_is_decimal_digit(char c)
{
    return (char_class_table[(uint8_t)c] & CHAR_CLASS_DIGIT) != 0;
}

inline bool char_is_hex_digit(char c)
{
    return (char_class_table[(uint8_t)c] & (CHAR_CLASS_DIGIT | CHAR_CLASS_HEX_LETTER)) != 0;
}
