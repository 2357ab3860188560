#include "efi_stub/numbers.h"

#include "efi_stub/char_class.h"

// Value of a digit or hex letter in either case; 255 for anything else,
// so no base makes it a digit.
static unsigned digit_value(char c)
{
    if (char_is_decimal_digit(c))
        return (unsigned)(c - '0');
    if (char_class_table[(uint8_t)c] & CHAR_CLASS_HEX_LETTER)
        return (unsigned)((c | 0x20) - 'a') + 10;
    return 255;
}

static bool is_hex_prefix(const char *text)
{
    return text[0] == '0' && (text[1] | 0x20) == 'x';
}

uint64_t parse_unsigned_number(const char *text, const char **end, unsigned base)
{
    if (base == 0) {
        if (is_hex_prefix(text) && char_is_hex_digit(text[2])) {
            base = 16;
            text += 2;
        } else if (text[0] == '0') {
            base = 8;
        } else {
            base = 10;
        }
    } else if (base == 16 && is_hex_prefix(text)) {
        text += 2;
    }

    uint64_t value = 0;
    for (;;) {
        unsigned digit = digit_value(*text);
        if (digit >= base)
            break;
        value = value * base + digit;
        text++;
    }
    if (end)
        *end = text;
    return value;
}

int32_t parse_signed_number(const char *text, const char **end, unsigned base)
{
    if (*text == '-')
        return (int32_t)(0u - (uint32_t)parse_unsigned_number(text + 1, end, base));
    return (int32_t)(uint32_t)parse_unsigned_number(text, end, base);
}
