// libFuzzer target: any format text, any buffer size. The output buffer is
// a heap block of exactly that size, so the sanitizer sees any store past
// it; the result must be a NUL-terminated prefix of the roomy output.
//
// Run by hand: build/host/tests/host/efi_stub/fuzz_format -max_total_time=60
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <memory>
#include <string>

#include "efi_stub/format.h"

namespace {

const size_t MAX_DIRECTIVES = 10; // each takes up to three of the arguments

// Every argument is usable by every conversion: a pointer to text that is a
// NUL-terminated 8-bit string and a 0-terminated UTF-16 string alike, or
// null. Integer conversions just print the slot.
int32_t format_with_arguments(char *buffer, uint32_t size, const char *format,
                              const char16_t *fuzzed_text)
{
    static const char16_t sample[] = {'A', 0x00e9, 0x20ac, 0xd83d, 0xde00, 0xd800, 'x', 0xdc00, 0};
    const void *s = sample;
    const void *f = fuzzed_text;
    const void *n = nullptr;
    return format_string(buffer, size, format, s, f, n, s, f, n, s, f, n, s, f, n, s, f, n, s, f, n,
                         s, f, n, s, f, n, s, f, n, s, f, n, s, f);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t length)
{
    if (length < 2)
        return 0;
    uint32_t size = data[0];
    data++;
    length--;

    // The format: bytes up to the first NUL, cut before the directive that
    // would use more arguments than are passed.
    std::string format;
    size_t percents = 0;
    size_t i = 0;
    for (; i < length && data[i]; i++) {
        if (data[i] == '%' && ++percents > MAX_DIRECTIVES)
            break;
        format += (char)data[i];
    }
    while (i < length && data[i])
        i++;
    if (i < length)
        i++;

    // The rest is a UTF-16 string.
    size_t units = (length - i) / 2;
    std::unique_ptr<char16_t[]> text(new char16_t[units + 1]);
    memcpy(text.get(), data + i, units * 2);
    text[units] = 0;

    std::unique_ptr<char[]> buffer(new char[size ? size : 1]);
    int32_t result = format_with_arguments(size ? buffer.get() : nullptr, size, format.c_str(),
                                           text.get());
    if (result < 0)
        abort();
    if (size == 0)
        return 0;
    size_t stored = strnlen(buffer.get(), size);
    if (stored == size || stored > (size_t)result)
        abort();

    if (result > 0x10000)
        return 0; // huge widths: the roomy copy would only cost time
    std::unique_ptr<char[]> roomy(new char[(size_t)result + 1]);
    if (format_with_arguments(roomy.get(), (uint32_t)result + 1, format.c_str(), text.get()) !=
        result)
        abort();
    // A prefix, unless the roomy output holds a NUL byte (%c of 0) earlier.
    if (strnlen(roomy.get(), (size_t)result) == (size_t)result &&
        memcmp(buffer.get(), roomy.get(), stored) != 0)
        abort();
    return 0;
}
