// The decoder's memory: three blocks from the hooks, in a fixed order and
// within their budgets, all released again; a refused block fails cleanly.
#include <gtest/gtest.h>

#include "tests/host/xz/test_heap.h"
#include "tests/host/xz/xz_test_support.h"

namespace {

TEST(XzAlloc, ThreeBlocksInOrderWithinBudget)
{
    test_heap::reset();
    xz_dec *dec = xz_dec_init(XZ_SINGLE, 0);
    ASSERT_NE(dec, nullptr);
    const std::vector<int32_t> sizes = test_heap::requests();
    ASSERT_EQ(sizes.size(), 3u);
    // Decoder state, branch-filter state, LZMA2 state: 29,720 bytes, so an
    // arena of exactly that size is too small for the bump heap.
    EXPECT_EQ(sizes, (std::vector<int32_t>{1208, 56, 28456}));
    EXPECT_EQ(test_heap::live_blocks(), 3);

    // Decoding takes nothing more.
    const Bytes data = text_like(30000, 1);
    const Bytes stream = xz_compress(data, "--check=crc32 --arm --lzma2");
    Bytes out(data.size());
    xz_buf b{stream.data(), 0, stream.size(), out.data(), 0, out.size()};
    xz_crc32_init();
    EXPECT_EQ(xz_dec_run(dec, &b), XZ_STREAM_END);
    EXPECT_EQ(test_heap::requests().size(), 3u);

    xz_dec_end(dec);
    EXPECT_EQ(test_heap::live_blocks(), 0);
}

TEST(XzAlloc, RefusedBlockReleasesTheOthers)
{
    for (int fail_at = 1; fail_at <= 3; ++fail_at) {
        test_heap::reset(fail_at);
        EXPECT_EQ(xz_dec_init(XZ_SINGLE, 0), nullptr) << "request " << fail_at;
        EXPECT_EQ(test_heap::requests().size(), (size_t)fail_at);
        EXPECT_EQ(test_heap::live_blocks(), 0) << "request " << fail_at;
    }
    test_heap::reset();
}

TEST(XzAlloc, MultiCallModesAreNotBuilt)
{
    test_heap::reset();
    EXPECT_EQ(xz_dec_init(XZ_PREALLOC, 1 << 20), nullptr);
    EXPECT_EQ(xz_dec_init(XZ_DYNALLOC, 1 << 20), nullptr);
    EXPECT_TRUE(test_heap::requests().empty());
}

// One decoder decodes one stream after another.
TEST(XzAlloc, StateIsReusedAcrossRuns)
{
    test_heap::reset();
    xz_dec *dec = xz_dec_init(XZ_SINGLE, 0);
    ASSERT_NE(dec, nullptr);
    xz_crc32_init();
    const Bytes a = text_like(10000, 4), c = arm_code_like(12000, 5);
    const Bytes sa = xz_compress(a, "--check=crc32 --lzma2=lc=0,lp=2,pb=0");
    const Bytes sc = xz_compress(c, "--check=none --arm --lzma2=preset=9e");
    for (const auto &[data, stream] : {std::pair{a, sa}, std::pair{c, sc}, std::pair{a, sa}}) {
        Bytes out(data.size());
        xz_buf b{stream.data(), 0, stream.size(), out.data(), 0, out.size()};
        EXPECT_EQ(xz_dec_run(dec, &b), XZ_STREAM_END);
        EXPECT_TRUE(out == data);
    }
    xz_dec_end(dec);
}

} // namespace
