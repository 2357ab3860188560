#include "efi_stub/format.h"

#include "common/string.h"
#include "efi_stub/uefi.h"

namespace {

enum : unsigned {
    FLAG_LEFT = 1,
    FLAG_PLUS = 2,
    FLAG_SPACE = 4,
    FLAG_ALT = 8,
    FLAG_ZERO = 16,
};

enum length_modifier { LENGTH_NONE, LENGTH_HH, LENGTH_H, LENGTH_L, LENGTH_LL };

// The position counts every byte of the output, stored or not. It is 64
// bits wide so that huge widths can never wrap it back into the buffer.
struct output {
    char *buffer;
    uint32_t size;
    uint64_t position;

    void put(char c)
    {
        if (position < size)
            buffer[position] = c;
        position++;
    }

    void repeat(char c, int64_t count)
    {
        while (count > 0 && position < size) {
            buffer[position++] = c;
            count--;
        }
        if (count > 0)
            position += (uint64_t)count;
    }

    void write(const char *bytes, uint32_t length)
    {
        for (uint32_t i = 0; i < length; i++)
            put(bytes[i]);
    }
};

struct directive {
    unsigned flags;
    int64_t width;     // 0 to 2^31
    int64_t precision; // -1: none
    length_modifier length;
    char conversion;
};

const uint32_t NO_LIMIT = 0x7fffffff;

uint32_t quotient_by_10000(uint32_t value)
{
    return (uint32_t)(((uint64_t)value * 0x346dc5d7u) >> 32) >> 11;
}

// Digits of value (not 0) in decimal, ending at end; returns their start.
char *make_decimal_digits(char *end, uint64_t value)
{
    // 2^16, 2^32 and 2^48 in base 10000 turn each 16-bit limb into
    // contributions to four base-10000 groups.
    uint32_t d0 = (uint32_t)value & 0xffff;
    uint32_t d1 = (uint32_t)(value >> 16) & 0xffff;
    uint32_t d2 = (uint32_t)(value >> 32) & 0xffff;
    uint32_t d3 = (uint32_t)(value >> 48);

    uint32_t group = d0 + 5536 * d1 + 7296 * d2 + 656 * d3;
    group = emit_low_four_digits(end, group) + 6 * d1 + 9496 * d2 + 7671 * d3;
    group = emit_low_four_digits(end - 4, group) + 42 * d2 + 4749 * d3;
    group = emit_low_four_digits(end - 8, group) + 281 * d3;
    group = emit_low_four_digits(end - 12, group);
    emit_four_digits(end - 16, group);

    char *start = end - 20;
    while (*start == '0')
        start++;
    return start;
}

char *make_power_of_two_digits(char *end, uint64_t value, unsigned bits, char case_bit)
{
    static const char digit_chars[] = "0123456789ABCDEF";
    unsigned mask = (1u << bits) - 1;
    while (value) {
        *--end = (char)(digit_chars[(unsigned)value & mask] | case_bit);
        value >>= bits;
    }
    return end;
}

void format_integer(output *out, const directive &d, va_list *args)
{
    uint64_t value;
    char sign = 0;
    char conversion = d.conversion;

    if (conversion == 'd' || conversion == 'i') {
        int64_t signed_value;
        switch (d.length) {
        case LENGTH_HH: signed_value = (int8_t)va_arg(*args, unsigned int); break;
        case LENGTH_H: signed_value = (int16_t)va_arg(*args, unsigned int); break;
        case LENGTH_L: signed_value = va_arg(*args, long); break;
        case LENGTH_LL: signed_value = va_arg(*args, long long); break;
        default: signed_value = va_arg(*args, int); break;
        }
        if (signed_value < 0) {
            value = 0 - (uint64_t)signed_value;
            sign = '-';
        } else {
            value = (uint64_t)signed_value;
            if (d.flags & FLAG_PLUS)
                sign = '+';
            else if (d.flags & FLAG_SPACE)
                sign = ' ';
        }
    } else if (conversion == 'p') {
        value = va_arg(*args, uintptr_t);
    } else {
        switch (d.length) {
        case LENGTH_HH: value = (uint8_t)va_arg(*args, unsigned int); break;
        case LENGTH_H: value = (uint16_t)va_arg(*args, unsigned int); break;
        case LENGTH_L: value = va_arg(*args, unsigned long); break;
        case LENGTH_LL: value = va_arg(*args, unsigned long long); break;
        default: value = va_arg(*args, unsigned int); break;
        }
    }

    // 22 octal digits is the longest case.
    char digit_area[24];
    char *digits_end = digit_area + sizeof digit_area;
    char *digits = digits_end;
    if (value != 0) {
        switch (conversion) {
        case 'o': digits = make_power_of_two_digits(digits_end, value, 3, 0); break;
        case 'x':
        case 'p': digits = make_power_of_two_digits(digits_end, value, 4, 0x20); break;
        case 'X': digits = make_power_of_two_digits(digits_end, value, 4, 0); break;
        default: digits = make_decimal_digits(digits_end, value); break;
        }
    }
    int64_t digit_total = digits_end - digits;

    int64_t precision = d.precision;
    if (conversion == 'p' && precision < 0)
        precision = 8;
    int64_t digit_count = precision < 0 ? 1 : precision;
    if (digit_total > digit_count)
        digit_count = digit_total;

    int64_t prefix_length = 0;
    if (d.flags & FLAG_ALT) {
        if (conversion == 'o') {
            if (digit_count == digit_total)
                digit_count++;
        } else if (digit_count > 0) {
            prefix_length = 2;
        }
    }
    int64_t sign_length = sign ? 1 : 0;
    if ((d.flags & FLAG_ZERO) && d.width - sign_length - prefix_length > digit_count)
        digit_count = d.width - sign_length - prefix_length;
    int64_t pad = d.width - sign_length - prefix_length - digit_count;

    if (!(d.flags & FLAG_LEFT))
        out->repeat(' ', pad);
    if (sign)
        out->put(sign);
    if (prefix_length) {
        out->put('0');
        out->put(conversion == 'X' ? 'X' : 'x');
    }
    out->repeat('0', digit_count - digit_total);
    out->write(digits, (uint32_t)digit_total);
    if (d.flags & FLAG_LEFT)
        out->repeat(' ', pad);
}

// A multi-byte sequence is stored whole or not at all, so the stored text
// never ends inside a character.
void emit_utf8(output *out, uint32_t code_point, uint32_t length)
{
    if (length == 1) {
        out->put((char)code_point);
        return;
    }
    uint64_t first = out->position;
    uint64_t last = first + length - 1;
    if (first < out->size)
        out->buffer[first] = 0;
    if (out->size >= 2 && last <= out->size - 2) {
        static const uint8_t lead_bits[5] = {0, 0, 0xc0, 0xe0, 0xf0};
        char *p = out->buffer + first;
        unsigned shift = 6 * (length - 1);
        p[0] = (char)(lead_bits[length] | (code_point >> shift));
        for (uint32_t i = 1; i < length; i++) {
            shift -= 6;
            p[i] = (char)(0x80 | ((code_point >> shift) & 0x3f));
        }
    }
    out->position += length;
}

// Walks whole characters of a UTF-16 string up to limit UTF-8 bytes,
// writing them when out is not null; returns the bytes they take.
uint32_t walk_utf16(const CHAR16 *text, uint32_t limit, output *out)
{
    uint32_t count = 0;
    while (count < limit) {
        uint32_t unit = text[0];
        if (unit == 0)
            break;
        uint32_t code_point = unit;
        uint32_t length;
        uint32_t units_used = 1;
        if (unit < 0x80) {
            length = 1;
        } else if (unit < 0x800) {
            length = 2;
        } else if (unit >= 0xd800 && unit <= 0xdbff) {
            if (limit - count == 3)
                break;
            uint32_t low = text[1];
            if (low >= 0xdc00 && low <= 0xdfff) {
                code_point = 0x10000 + ((unit - 0xd800) << 10) + (low - 0xdc00);
                length = 4;
                units_used = 2;
            } else {
                code_point = 0xfffd;
                length = 3;
            }
        } else if (unit >= 0xdc00 && unit <= 0xdfff) {
            code_point = 0xfffd;
            length = 3;
        } else {
            length = 3;
        }
        if (length > limit - count)
            break;
        if (out)
            emit_utf8(out, code_point, length);
        count += length;
        text += units_used;
    }
    return count;
}

void pad_before(output *out, const directive &d, int64_t content_length)
{
    if (!(d.flags & FLAG_LEFT))
        out->repeat(' ', d.width - content_length);
}

void pad_after(output *out, const directive &d, int64_t content_length)
{
    if (d.flags & FLAG_LEFT)
        out->repeat(' ', d.width - content_length);
}

void format_utf16(output *out, const directive &d, const CHAR16 *text, uint32_t limit)
{
    uint32_t length = walk_utf16(text, limit, nullptr);
    pad_before(out, d, length);
    walk_utf16(text, limit, out);
    pad_after(out, d, length);
}

void format_text(output *out, const directive &d, va_list *args)
{
    uint32_t limit = d.precision < 0 ? NO_LIMIT : (uint32_t)d.precision;

    if (d.conversion == 'c') {
        unsigned int slot = va_arg(*args, unsigned int);
        if (d.length == LENGTH_L) {
            CHAR16 units[2] = {(CHAR16)slot, 0};
            format_utf16(out, d, units, NO_LIMIT);
        } else {
            pad_before(out, d, 1);
            out->put((char)slot);
            pad_after(out, d, 1);
        }
        return;
    }

    const void *pointer = va_arg(*args, const void *);
    if (!pointer) {
        uint32_t length = limit >= 6 ? 6 : 0;
        pad_before(out, d, length);
        out->write("(null)", length);
        pad_after(out, d, length);
    } else if (d.length == LENGTH_L) {
        format_utf16(out, d, (const CHAR16 *)pointer, limit);
    } else {
        const char *text = (const char *)pointer;
        uint32_t length = (uint32_t)strnlen(text, limit);
        pad_before(out, d, length);
        out->write(text, length);
        pad_after(out, d, length);
    }
}

// Reads the fields of a directive after its '%'. Returns false when the
// conversion byte is not one of ours.
bool read_directive(const char **cursor, va_list *args, directive *d)
{
    const char *f = *cursor;
    d->flags = 0;
    for (;; f++) {
        char c = *f;
        if (c == '-')
            d->flags |= FLAG_LEFT;
        else if (c == '+')
            d->flags |= FLAG_PLUS;
        else if (c == ' ')
            d->flags |= FLAG_SPACE;
        else if (c == '#')
            d->flags |= FLAG_ALT;
        else if (c == '0')
            d->flags |= FLAG_ZERO;
        else
            break;
    }

    int32_t width = read_format_number(&f, args);
    if (width < 0) {
        d->flags |= FLAG_LEFT;
        d->width = -(int64_t)width;
    } else {
        d->width = width;
    }

    d->precision = -1;
    if (*f == '.') {
        f++;
        int32_t precision = read_format_number(&f, args);
        if (precision >= 0)
            d->precision = precision;
    }

    d->length = LENGTH_NONE;
    if (*f == 'h') {
        f++;
        d->length = LENGTH_H;
        if (*f == 'h') {
            f++;
            d->length = LENGTH_HH;
        }
    } else if (*f == 'l') {
        f++;
        d->length = LENGTH_L;
        if (*f == 'l') {
            f++;
            d->length = LENGTH_LL;
        }
    }

    d->conversion = *f;
    switch (d->conversion) {
    case 'c':
    case 'd':
    case 'i':
    case 'o':
    case 'p':
    case 's':
    case 'u':
    case 'x':
    case 'X': break;
    default: return false;
    }
    *cursor = f + 1;

    if (d->flags & FLAG_LEFT)
        d->flags &= ~FLAG_ZERO;
    if (d->precision >= 0)
        d->flags &= ~FLAG_ZERO;
    if (d->conversion == 'd' || d->conversion == 'i' || d->conversion == 'u')
        d->flags &= ~FLAG_ALT;
    if (d->conversion == 'c' || d->conversion == 's')
        d->flags &= FLAG_LEFT;
    return true;
}

} // namespace

uint32_t emit_low_four_digits(char *end, uint32_t value)
{
    uint32_t quotient = quotient_by_10000(value);
    emit_four_digits(end, value - quotient * 10000);
    return quotient;
}

void emit_four_digits(char *end, uint32_t value)
{
    for (int i = 0; i < 4; i++) {
        uint32_t quotient = (value * 0xccd) >> 15;
        *--end = (char)('0' + (value - quotient * 10));
        value = quotient;
    }
}

int32_t read_format_number(const char **cursor, va_list *args)
{
    const char *f = *cursor;
    if (*f >= '0' && *f <= '9') {
        uint32_t value = 0;
        while (*f >= '0' && *f <= '9')
            value = value * 10 + (uint32_t)(*f++ - '0');
        *cursor = f;
        return (int32_t)value;
    }
    if (*f == '*') {
        *cursor = f + 1;
        return va_arg(*args, int);
    }
    return 0;
}

int32_t format_string_va(char *buffer, uint32_t size, const char *format, va_list args)
{
    va_list ap;
    va_copy(ap, args);
    output out = {buffer, size, 0};

    const char *f = format;
    while (*f) {
        if (*f != '%') {
            out.put(*f++);
            continue;
        }
        if (f[1] == '%') {
            out.put('%');
            f += 2;
            continue;
        }
        f++;
        directive d;
        if (!read_directive(&f, &ap, &d))
            break;
        if (d.conversion == 'c' || d.conversion == 's')
            format_text(&out, d, &ap);
        else
            format_integer(&out, d, &ap);
    }
    va_end(ap);

    if (size != 0)
        buffer[out.position < size ? out.position : size - 1] = 0;
    return out.position > 0x7fffffff ? 0x7fffffff : (int32_t)out.position;
}

int32_t format_string(char *buffer, uint32_t size, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    int32_t length = format_string_va(buffer, size, format, args);
    va_end(args);
    return length;
}
