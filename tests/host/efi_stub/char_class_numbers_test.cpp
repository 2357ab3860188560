#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "efi_stub/char_class.h"
#include "efi_stub/numbers.h"
#include "efi_stub/options.h"

namespace {

// The table against the Latin-1 class ranges, one class bit at a time.
TEST(char_class_table, matches_the_latin1_classes)
{
    struct range {
        uint8_t bit;
        int first, last;
    };
    const range ranges[] = {
        {0x01, 0x41, 0x5a}, {0x01, 0xc0, 0xd6}, {0x01, 0xd8, 0xde}, {0x02, 0x61, 0x7a},
        {0x02, 0xdf, 0xf6}, {0x02, 0xf8, 0xff}, {0x04, 0x30, 0x39}, {0x08, 0x00, 0x1f},
        {0x08, 0x7f, 0x7f}, {0x10, 0x21, 0x2f}, {0x10, 0x3a, 0x40}, {0x10, 0x5b, 0x60},
        {0x10, 0x7b, 0x7e}, {0x10, 0xa1, 0xbf}, {0x10, 0xd7, 0xd7}, {0x10, 0xf7, 0xf7},
        {0x20, 0x09, 0x0d}, {0x20, 0x20, 0x20}, {0x20, 0xa0, 0xa0}, {0x40, 0x41, 0x46},
        {0x40, 0x61, 0x66}, {0x80, 0x20, 0x20}, {0x80, 0xa0, 0xa0},
    };
    for (int c = 0; c < 256; c++) {
        uint8_t expected = 0;
        for (const range &r : ranges)
            if (c >= r.first && c <= r.last)
                expected |= r.bit;
        EXPECT_EQ(char_class_table[c], expected) << "byte 0x" << std::hex << c;
    }
    EXPECT_EQ(char_class_table[0x0b], 0x28);
    EXPECT_EQ(char_class_table[0xa0], 0xa0);
    EXPECT_EQ(char_class_table['C'], 0x41);
    EXPECT_EQ(char_class_table['c'], 0x42);
}

TEST(parse_unsigned_number, bases_and_ends)
{
    struct number_case {
        const char *text;
        unsigned base;
        uint64_t value;
        size_t consumed;
    };
    const number_case cases[] = {
        {"123,", 0, 123, 3},
        {"0x1F", 0, 31, 4},
        {"0XfF", 0, 255, 4},
        {"0x", 0, 0, 1},
        {"0xg", 0, 0, 1},
        {"017", 0, 15, 3},
        {"08", 0, 0, 1},
        {"0", 0, 0, 1},
        {"", 0, 0, 0},
        {"-5", 0, 0, 0},
        {" 5", 0, 0, 0},
        {"12ab", 10, 12, 2},
        {"ff", 16, 255, 2},
        {"0x10", 16, 16, 4},
        {"0x", 16, 0, 2},
        {"777", 8, 511, 3},
        {"18446744073709551615", 10, ~0ull, 20},
        {"18446744073709551616", 10, 0, 20}, // no overflow test
        {"z", 36, 0, 0},
    };
    for (const number_case &c : cases) {
        SCOPED_TRACE(std::string(c.text) + " base " + std::to_string(c.base));
        const char *end = nullptr;
        EXPECT_EQ(parse_unsigned_number(c.text, &end, c.base), c.value);
        EXPECT_EQ((size_t)(end - c.text), c.consumed);
    }
    EXPECT_EQ(parse_unsigned_number("42", nullptr, 0), 42u);
}

TEST(parse_signed_number, negates_the_low_32_bits)
{
    const char *end;
    EXPECT_EQ(parse_signed_number("-12x", &end, 0), -12);
    EXPECT_EQ(*end, 'x');
    EXPECT_EQ(parse_signed_number("4294967295", nullptr, 0), -1);
    EXPECT_EQ(parse_signed_number("-0x80000000", nullptr, 0), (int32_t)0x80000000);
    EXPECT_EQ(parse_signed_number("-4294967297", nullptr, 0), -1);
}

TEST(parse_int_list_item, results)
{
    struct item_case {
        const char *text;
        int result;
        int32_t value;
        size_t moved;
    };
    const item_case cases[] = {
        {"", 0, 99, 0},    {"12", 1, 12, 2},    {"12,3", 2, 12, 3}, {"12-3", 3, 12, 2},
        {"-7,", 2, -7, 3}, {"0x10;", 1, 16, 4}, {"x", 0, 0, 0},     {"-", 0, 0, 1},
    };
    for (const item_case &c : cases) {
        SCOPED_TRACE(c.text);
        const char *p = c.text;
        int32_t value = 99;
        EXPECT_EQ(parse_int_list_item(&p, &value), c.result);
        EXPECT_EQ(value, c.value);
        EXPECT_EQ((size_t)(p - c.text), c.moved);
    }
    const char *null_text = nullptr;
    EXPECT_EQ(parse_int_list_item(&null_text, nullptr), 0);
    const char *p = "5,";
    EXPECT_EQ(parse_int_list_item(&p, nullptr), 2);
}

TEST(parse_int_list, numbers_and_ranges)
{
    struct list_case {
        const char *text;
        int32_t slots;
        std::vector<int32_t> values; // values[0] is the count
        size_t consumed;
    };
    const list_case cases[] = {
        {"1-3,7", 8, {4, 1, 2, 3, 7}, 5},
        {"5", 8, {1, 5}, 1},
        {"5,6,", 8, {2, 5, 6}, 4},
        {"", 8, {0}, 0},
        {"1,2,3,4,5", 3, {2, 1, 2}, 4},
        {"1-10", 4, {3, 1, 2, 3}, 2}, // the range runs past the slots
        {"1-4", 4, {3, 1, 2, 3}, 2},
        {"2-2", 8, {1, 2}, 3},
        {"5-3,9", 8, {0, 5}, 2}, // a falling range ends the list
        {"-2-1", 8, {4, -2, -1, 0, 1}, 4},
        {"1-3,7", 0, {4}, 5}, // count only
        {"1-3", 1, {0}, 0},
    };
    for (const list_case &c : cases) {
        SCOPED_TRACE(std::string(c.text) + " in " + std::to_string(c.slots) + " slots");
        std::vector<int32_t> values(16, 0x55555555);
        const char *end = parse_int_list(c.text, c.slots, values.data());
        EXPECT_EQ((size_t)(end - c.text), c.consumed);
        EXPECT_EQ(values[0], c.values[0]);
        if (c.slots > 0) {
            ASSERT_LT(values[0], c.slots) << "count claims slots that were not filled";
        }
        for (size_t i = 1; i < c.values.size(); i++)
            EXPECT_EQ(values[i], c.values[i]) << "slot " << i;
        for (size_t i = c.slots ? c.slots : 1; i < values.size(); i++)
            EXPECT_EQ(values[i], 0x55555555) << "slot " << i << " written";
    }
}

TEST(parse_size_with_suffix, binary_multiples)
{
    struct size_case {
        const char *text;
        uint64_t value;
        size_t consumed;
    };
    const size_case cases[] = {
        {"4k", 4096, 2},         {"4K", 4096, 2},       {"2M", 2u << 20, 2},   {"1g", 1u << 30, 2},
        {"3T", 3ull << 40, 2},   {"1P", 1ull << 50, 2}, {"1e", 1ull << 60, 2}, {"16E", 0, 3},
        {"0x10m", 16u << 20, 5}, {"12", 12, 2},         {"12b", 12, 2},        {"k", 0, 1},
    };
    for (const size_case &c : cases) {
        SCOPED_TRACE(c.text);
        const char *end;
        EXPECT_EQ(parse_size_with_suffix(c.text, &end), c.value);
        EXPECT_EQ((size_t)(end - c.text), c.consumed);
    }
    EXPECT_EQ(parse_size_with_suffix("1M", nullptr), 1u << 20);
}

} // namespace
