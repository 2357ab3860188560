// The pass over a block's output, and its word-at-a-time form that Arm uses
// on aligned buffers, agree with the two separate byte-wise passes for every
// alignment, length and start position.
#include <gtest/gtest.h>

#include <string.h>

#include "tests/host/xz/xz_test_support.h"
#include "xz/xz_private.h"

namespace {

TEST(XzBlockOutput, MatchesSeparateBcjAndCrcPasses)
{
    xz_crc32_init();
    Bytes code = arm_code_like(5000, 11);
    // BLs whose conversion borrows across every byte, and one in the very
    // last whole word.
    const uint8_t edge[][4] = {{0, 0, 0, 0xEB}, {1, 0, 0, 0xEB}, {0xFF, 0xFF, 0xFF, 0xEB}};
    for (size_t i = 0; i < 3; ++i)
        memcpy(&code[4 * i], edge[i], 4);
    memcpy(&code[4996], edge[0], 4);

    const size_t sizes[] = {0, 1, 3, 4, 5, 7, 8, 9, 1001, 4999, 5000};
    const uint32_t starts[] = {0, 4, 0x1000, 0xFFFFFFF8u};
    for (size_t skew = 0; skew < 4; ++skew) {
        for (size_t size : sizes) {
            for (bool bcj : {false, true}) {
                for (uint32_t start : starts) {
                    alignas(8) static uint8_t expected[5008], got[5008];
                    memcpy(expected + skew, code.data(), size);
                    memcpy(got + skew, code.data(), size);
                    if (bcj)
                        xz_bcj_arm_decode(expected + skew, size, start);
                    const uint32_t expected_crc = xz_crc32(expected + skew, size, 0);
                    SCOPED_TRACE(testing::Message() << "skew " << skew << " size " << size
                                                    << " bcj " << bcj << " start " << start);
                    EXPECT_EQ(xz_block_output(got + skew, size, bcj, start), expected_crc);
                    EXPECT_EQ(memcmp(got + skew, expected + skew, size), 0);
                    if (skew == 0) {
                        memcpy(got, code.data(), size);
                        EXPECT_EQ(xz_block_output_words(got, size, bcj, start), expected_crc);
                        EXPECT_EQ(memcmp(got, expected, size), 0);
                    }
                }
            }
        }
    }
}

} // namespace
