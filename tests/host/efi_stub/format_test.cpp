/*
 * Checks format_string against hand-written outputs, then against single situations that a table
 * cannot show. The table in cases() stores each call as a callable, so one loop can replay it at
 * every buffer size from 0 to two past the output's length. whole_characters_within predicts where
 * a short buffer must cut the text. The later tests cover exact cuts, huge widths, the digit
 * helpers and agreement with snprintf. The tests share only constant data, so they can run in any
 * order.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "efi_stub/format.h"

namespace {

using formatter = std::function<int32_t(char *, uint32_t)>;

// Wrapping the call in a callable lets variadic calls with different argument types sit in one
// vector. The label is the source text of the arguments, which names the failing case.
struct format_case {
    const char *label;
    // Built with an explicit length so that an embedded NUL counts: "x\0y" is 3 bytes here, not 1.
    std::string expected; // whole output, bytes
    formatter run;
};

// clang-format off
#define CASE(expected, ...)                                                          \
    format_case{#__VA_ARGS__, std::string(expected, sizeof(expected) - 1),            \
                [](char *buffer, uint32_t size) { return format_string(buffer, size, __VA_ARGS__); }}
// clang-format on

// The number of bytes of whole UTF-8 characters at the start of text that
// fit in limit bytes.
size_t whole_characters_within(const std::string &text, size_t limit)
{
    size_t i = 0;
    while (i < text.size()) {
        // Where char is signed, a byte such as 0xc3 would be negative and pass for ASCII without
        // this cast.
        uint8_t lead = (uint8_t)text[i];
        // The highest range is tested first because 0xf0 also satisfies the lower bounds. The
        // length comes from the lead byte alone, so text must be well-formed UTF-8.
        size_t length = lead < 0x80    ? 1
                        : lead >= 0xf0 ? 4
                        : lead >= 0xe0 ? 3
                        : lead >= 0xc0 ? 2
                                       : 1;
        // Stops at the first character that does not fit: for a 2-byte and a 3-byte character with
        // limit 4, 2 + 3 exceeds 4 and the result is 2.
        if (i + length > limit)
            break;
        i += length;
    }
    return i;
}

// Five bytes in UTF-8, two then three, so precision 4 keeps just the first character. These arrays
// have static storage, which lets the captureless lambdas in the table name them.
const char16_t e_acute_euro[] = {0x00e9, 0x20ac, 0};
// A high surrogate with no partner, expected as the three bytes ef bf bd.
const char16_t high_then_a[] = {0xd800, 'A', 0};
// A valid pair (four bytes), then a lone low surrogate (three bytes of replacement), then one
// ASCII byte.
const char16_t pair_lone_low_a[] = {0xd83d, 0xde00, 0xdc00, 'A', 0};
// Two units but three bytes. Width counts bytes, so "%8ls" pads with five spaces, not six.
const char16_t e_acute_a[] = {0x00e9, 'A', 0};

// The list is built once, on the first call. Length modifiers narrow the argument first: 0x118
// under "hh" is 0x18, printed as 24. A directive that is not supported or not complete ends the
// output, so "a%fb" gives "a".
const std::vector<format_case> &cases()
{
    // clang-format off
    static const std::vector<format_case> list = {
        CASE("abc", "abc"),
        CASE("  -42|", "%5d|", -42),
        CASE("-42  |", "%-5d|", -42),
        CASE("-0042", "%05d", -42),
        CASE("+5", "%+d", 5),
        CASE(" 5", "% d", 5),
        CASE("+5", "%+ d", 5),
        CASE("-5", "%+d", -5),
        CASE("", "%.0d", 0),
        CASE("0", "%d", 0),
        CASE("-2147483648", "%i", (int)0x80000000),
        CASE("4294967295", "%u", 0xffffffffu),
        CASE("", "%.0hhu", 0),
        CASE("24", "%.0hhu", 24),
        CASE("24", "%.0hhu", 0x118),
        CASE("0x0", "%#x", 0),
        CASE("", "%#.0x", 0),
        CASE("0xff", "%#x", 255),
        CASE("0XFF", "%#X", 255),
        CASE("0x0000ff", "%#08x", 255),
        CASE(" 0xff", "%#5x", 255),
        CASE("0xff   |", "%-#7x|", 255),
        CASE("deadbeef", "%x", 0xdeadbeefu),
        CASE("010", "%#o", 8),
        CASE("010", "%#.3o", 8),
        CASE("0", "%#o", 0),
        CASE("0", "%#.0o", 0),
        CASE("42", "%#u", 42),
        CASE("00001234", "%p", (uintptr_t)0x1234),
        CASE("0x00001234", "%#p", (uintptr_t)0x1234),
        CASE("00000000000000be", "%016p", (uintptr_t)0xbe),
        CASE("00ab", "%.4hhp", (uintptr_t)0xab),
        CASE("18446744073709551615", "%llu", ~0ull),
        CASE("-9223372036854775808", "%lld", (long long)(1ull << 63)),
        CASE("1777777777777777777777", "%llo", ~0ull),
        CASE("ffffffffffffffff", "%llx", ~0ull),
        CASE("10000000000000000000", "%llu", 10000000000000000000ull),
        CASE("9999999999999999999", "%llu", 9999999999999999999ull),
        CASE("4294967296", "%llu", 1ull << 32),
        CASE("281474976710656", "%llu", 1ull << 48),
        CASE("1000000000000", "%llu", 1000000000000ull),
        CASE("100010001", "%llu", 100010001ull),
        // the 64-bit argument after one 32-bit slot (8-byte aligned on Arm)
        CASE("7 12345678901", "%d %llu", 7, 12345678901ull),
        CASE("-1", "%hhd", 0x1ff),
        CASE("9029", "%hu", 0x12345),
        CASE("-32768", "%hd", 0x18000),
        CASE("(null)", "%s", (const char *)nullptr),
        CASE("", "%.3s", (const char *)nullptr),
        CASE("(null)", "%.6s", (const char *)nullptr),
        CASE("(null)", "%ls", (const char16_t *)nullptr),
        CASE("", "%.5ls", (const char16_t *)nullptr),
        CASE("  (null)", "%8s", (const char *)nullptr),
        CASE("hel", "%.3s", "hello"),
        CASE("hello", "%.*s", 9, "hello"),
        CASE("   ab", "%05s", "ab"),
        CASE("ab   |", "%-5s|", "ab"),
        CASE("    A", "%5c", 'A'),
        CASE("A", "%+c", 'A'),
        CASE("x\0y", "x%cy", 0),
        CASE("a", "a%fb", 1.0),
        CASE("100", "100%"),
        CASE("ab", "ab%5%cd"),
        CASE("%", "%%"),
        CASE("5%", "%d%%", 5),
        CASE("ab", "ab%l"),
        CASE("7   ", "%*d", -4, 7),
        CASE("   7", "%*d", 4, 7),
        CASE("7", "%.*d", -3, 7),
        CASE("00007", "%05.*d", -1, 7),
        CASE("     007", "%08.3d", 7),
        CASE("\xc3\xa9\xe2\x82\xac", "%ls", e_acute_euro),
        CASE("\xc3\xa9", "%.4ls", e_acute_euro),
        CASE("", "%.3ls", high_then_a),
        CASE("\xef\xbf\xbd" "A", "%.4ls", high_then_a),
        CASE("\xf0\x9f\x98\x80\xef\xbf\xbd" "A", "%ls", pair_lone_low_a),
        CASE("     \xc3\xa9" "A", "%8ls", e_acute_a),
        CASE("\xc3\xa9" "A    |", "%-7ls|", e_acute_a),
        CASE("", "%lc", 0),
        CASE("\xef\xbf\xbd", "%lc", 0xd800),
        CASE("  A", "%3lc", 'A'),
        CASE("\xe2\x82\xac", "%.1lc", 0x20ac),
    };
    // clang-format on
    return list;
}

// Every case: the whole output at a roomy size, and at every smaller size
// the same return value, a NUL-terminated prefix cut between whole
// characters and no byte stored at or after the size.
TEST(format_string, cases_at_every_buffer_size)
{
    for (const format_case &c : cases()) {
        SCOPED_TRACE(c.label);
        const std::string &expected = c.expected;
        // Length + 1 is the first size that holds everything with its NUL; the last pass has one
        // byte to spare.
        for (uint32_t size = 0; size <= expected.size() + 2; size++) {
            SCOPED_TRACE("size " + std::to_string(size));
            // Eight guard bytes follow the stated size. No expected output contains '~', so a
            // changed guard reveals a stray store.
            std::vector<char> buffer(size + 8, '~');
            int32_t length = c.run(buffer.data(), size);
            ASSERT_EQ(length, (int32_t)expected.size());
            for (size_t i = size; i < buffer.size(); i++)
                ASSERT_EQ(buffer[i], '~') << "byte stored past the size at " << i;
            // With no room even for a NUL there is nothing more to check, and size - 1 below would
            // wrap.
            if (size == 0)
                continue;
            // One byte is reserved for the NUL. With five bytes of output and size 5 the limit is
            // 4, which may keep fewer bytes if a character straddles it.
            size_t kept = whole_characters_within(expected, size > expected.size() ? expected.size()
                                                                                   : size - 1);
            ASSERT_EQ(std::string(buffer.data(), kept), expected.substr(0, kept));
            // The NUL directly follows the last whole character, which can be before the buffer's
            // last byte.
            ASSERT_EQ(buffer[kept], 0);
        }
    }
}

TEST(format_string, sizes_zero_and_one_and_cut_text)
{
    char buffer[8] = "~~~~~~~";
    EXPECT_EQ(format_string(buffer, 0, "abc"), 3);
    EXPECT_EQ(buffer[0], '~');
    EXPECT_EQ(format_string(buffer, 1, "abc"), 3);
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(buffer[1], '~');
    EXPECT_EQ(format_string(buffer, 4, "abcdef"), 6);
    EXPECT_STREQ(buffer, "abc");
}

TEST(format_string, utf8_sequence_is_stored_whole_or_not_at_all)
{
    const char16_t text[] = {'a', 0x20ac, 0};
    char buffer[8];
    memset(buffer, '~', sizeof buffer);
    // Four bytes leave three for text, but 'a' plus the three-byte euro sign needs four, so the
    // euro sign is dropped entirely. Size 5 is the first that fits.
    EXPECT_EQ(format_string(buffer, 4, "%ls", text), 4);
    EXPECT_EQ(buffer[0], 'a');
    EXPECT_EQ(buffer[1], 0);
    memset(buffer, '~', sizeof buffer);
    EXPECT_EQ(format_string(buffer, 5, "%ls", text), 4);
    EXPECT_STREQ(buffer, "a\xe2\x82\xac");
}

// Huge widths neither take long nor wrap the position back into the buffer.
TEST(format_string, huge_widths_are_counted_not_stored)
{
    char buffer[16];
    EXPECT_EQ(format_string(buffer, sizeof buffer, "%2147483647d", 1), 0x7fffffff);
    EXPECT_EQ(std::string(buffer), std::string(15, ' '));
    // The true total is 2 * 0x7fffffff + 1 = 0xffffffff, which would read as -1 in an int32_t; the
    // count must stay at the maximum instead.
    EXPECT_EQ(format_string(buffer, sizeof buffer, "%*d%*dX", 0x7fffffff, 1, 0x7fffffff, 1),
              0x7fffffff);
    EXPECT_EQ(std::string(buffer), std::string(15, ' '));
}

TEST(format_string, decimal_helpers)
{
    // The helpers take a pointer just past the four digits they write, so the fifth byte stays
    // zero and ends the string.
    char digits[5] = {};
    // The return value is the number without its low four digits, ready for the next group; the
    // zero in 0955 must be kept.
    EXPECT_EQ(emit_low_four_digits(digits + 4, 1125520955u), 112552u);
    EXPECT_STREQ(digits, "0955");
    EXPECT_EQ(emit_low_four_digits(digits + 4, 1128862039u), 112886u);
    EXPECT_STREQ(digits, "2039");
    emit_four_digits(digits + 4, 7);
    EXPECT_STREQ(digits, "0007");
    emit_four_digits(digits + 4, 9999);
    EXPECT_STREQ(digits, "9999");
}

// Decimal output checked against the C library over values that stress
// every group carry.
TEST(format_string, decimal_agrees_with_the_c_library)
{
    std::vector<uint64_t> values = {1,
                                    9,
                                    10,
                                    9999,
                                    10000,
                                    65535,
                                    65536,
                                    99999999,
                                    4294967295ull,
                                    281474976710655ull,
                                    281474976710656ull,
                                    ~0ull - 1};
    // A fixed nonzero seed repeats the same values on each run; a zero state would stay zero under
    // these shifts.
    uint64_t x = 0x9e3779b97f4a7c15ull;
    for (int i = 0; i < 2000; i++) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        // The varying shift spreads the values over all bit lengths, from 64 bits down to one.
        values.push_back(x >> (i % 64));
    }
    for (uint64_t v : values) {
        char ours[32];
        char theirs[32];
        format_string(ours, sizeof ours, "%llu", (unsigned long long)v);
        snprintf(theirs, sizeof theirs, "%llu", (unsigned long long)v);
        ASSERT_STREQ(ours, theirs);
        // The same bits read as signed also cover negative numbers: ~0ull - 1 becomes -2.
        format_string(ours, sizeof ours, "%lld", (long long)v);
        snprintf(theirs, sizeof theirs, "%lld", (long long)v);
        ASSERT_STREQ(ours, theirs);
    }
}

TEST(format_string, precision_dot_alone_is_zero)
{
    char buffer[8];
    // Zero is the telling argument, since it prints no digits only at precision 0. Just the two
    // bars remain.
    EXPECT_EQ(format_string(buffer, sizeof buffer, "%.d|%.s|", 0, "abc"), 2);
    EXPECT_STREQ(buffer, "||");
}

} // namespace
