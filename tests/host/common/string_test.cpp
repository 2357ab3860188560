/*
 * Runs the common_ routines and their libc counterparts on the same input and compares the
 * results. The memory routines work on twin buffers that are compared whole, so a stray write
 * beside the target shows up as well as a wrong byte inside it.
 */
#include "common/string.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Every offset and length combination around word boundaries, against
// libc's results, so the word-at-a-time paths are covered.
TEST(MemoryRoutines, CopySetAndMoveMatchLibcAtEveryAlignment)
{
    // 96 bytes leave room behind the furthest access: offset 7 plus 39 bytes ends at 46, and the
    // moves below end at 11 + 50 = 61.
    std::vector<uint8_t> source(96), expected(96), actual(96);
    for (size_t i = 0; i < source.size(); i++)
        source[i] = uint8_t(i * 7 + 1);

    for (size_t dst = 0; dst < 8; dst++)
        for (size_t src = 0; src < 8; src++)
            for (size_t n = 0; n < 40; n++) {
                std::fill(expected.begin(), expected.end(), 0xee);
                std::fill(actual.begin(), actual.end(), 0xee);
                memcpy(&expected[dst], &source[src], n);
                EXPECT_EQ(common_memcpy(&actual[dst], &source[src], n), &actual[dst]);
                ASSERT_EQ(actual, expected) << "memcpy dst " << dst << " src " << src << " n " << n;

                // The fill value lies above one byte on purpose: only its low byte may be stored,
                // so 0x103 must fill with 0x03.
                memset(&expected[dst], int(src) + 0x100, n);
                EXPECT_EQ(common_memset(&actual[dst], int(src) + 0x100, n), &actual[dst]);
                ASSERT_EQ(actual, expected) << "memset dst " << dst << " n " << n;
            }

    // Overlapping moves in both directions.
    for (size_t from = 0; from < 12; from++)
        for (size_t to = 0; to < 12; to++) {
            // The offsets differ by at most 11 while 50 bytes move, so source and target overlap
            // in each case. Equal offsets must leave the buffer as it was.
            std::vector<uint8_t> a = source, b = source;
            memmove(&a[to], &a[from], 50);
            EXPECT_EQ(common_memmove(&b[to], &b[from], 50), &b[to]);
            ASSERT_EQ(a, b) << "memmove from " << from << " to " << to;
        }
}

int sign(int v)
{
    // The C standard fixes just the sign of a comparison result, so the magnitudes may differ
    // between the two implementations.
    return (v > 0) - (v < 0);
}

TEST(StringRoutines, CompareAndSearchMatchLibc)
{
    // The 0xff against 0x01 pair needs bytes compared as unsigned; as signed chars, -1 would sort
    // below 1.
    struct {
        const char *a, *b;
        size_t n;
    } pairs[] = {
        {"", "", 0},      {"abc", "abc", 3}, {"abc", "abd", 3},   {"abd", "abc", 2},
        {"ab", "abc", 5}, {"abc", "ab", 5},  {"\xff", "\x01", 1}, {"memory", "memory-x", 6},
    };
    for (const auto &p : pairs) {
        EXPECT_EQ(sign(common_strcmp(p.a, p.b)), sign(strcmp(p.a, p.b))) << p.a << " " << p.b;
        EXPECT_EQ(sign(common_strncmp(p.a, p.b, p.n)), sign(strncmp(p.a, p.b, p.n))) << p.a;
        // Counting the shorter string's terminator keeps memcmp inside both arrays: "ab" and "abc"
        // compare 3 bytes, ending with 0 against 'c'.
        size_t shorter = std::min(strlen(p.a), strlen(p.b)) + 1;
        EXPECT_EQ(sign(common_memcmp(p.a, p.b, shorter)), sign(memcmp(p.a, p.b, shorter))) << p.a;
    }

    const char text[] = "efifb:mode=1,auto";
    EXPECT_EQ(common_strlen(text), strlen(text));
    EXPECT_EQ(common_strlen(""), 0u);
    EXPECT_EQ(common_strnlen(text, 5), 5u);
    EXPECT_EQ(common_strnlen(text, 100), strlen(text));
    EXPECT_EQ(common_strchr(text, ':'), text + 5);
    EXPECT_EQ(common_strchr(text, '\0'), text + strlen(text));
    EXPECT_EQ(common_strchr(text, '#'), nullptr);
    EXPECT_EQ(common_strrchr(text, 'o'), strrchr(text, 'o'));
    EXPECT_EQ(common_strrchr(text, '#'), nullptr);
    EXPECT_EQ(common_memchr(text, '=', sizeof text), text + 10);
    // The '=' is at index 10, so a search of 10 bytes covers indexes 0 to 9 and must miss it.
    EXPECT_EQ(common_memchr(text, '=', 10), nullptr);
    EXPECT_EQ(common_strstr(text, "mode"), text + 6);
    EXPECT_EQ(common_strstr(text, "auto"), text + 13);
    EXPECT_EQ(common_strstr(text, "autos"), nullptr);
    EXPECT_EQ(common_strstr(text, ""), text);
}

} // namespace
