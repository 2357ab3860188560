// Streams made by the host xz tool decode bit-exactly.
#include <gtest/gtest.h>

#include "tests/host/xz/xz_test_support.h"

namespace {

// One row of the parameter table: make(size, 7) builds the payload and options goes to
// xz_compress. name also becomes part of the GoogleTest test name, so it has to be unique and may
// hold just letters, digits and underscores.
struct RoundTrip {
    const char *name;
    const char *options;
    Bytes (*make)(size_t, uint32_t);
    size_t size;
};

Bytes mixed(size_t size, uint32_t seed)
{
    // Incompressible stretches give uncompressed chunks in the middle of a
    // block, followed by LZMA chunks that reset the state but not the
    // dictionary.
    Bytes out;
    uint32_t part = 0;
    while (out.size() < size) {
        // The condition is evaluated before either branch, so both calls already see the
        // incremented part. Text comes first: 90000 and 70000 bytes alternate, and a size of
        // 400000 takes five pieces (410000 bytes) before the resize cuts the last one.
        const Bytes piece = (part++ % 2) ? random_bytes(70000, seed + part)
                                         : text_like(90000, seed + part);
        out.insert(out.end(), piece.begin(), piece.end());
    }
    out.resize(size);
    return out;
}

// Sizes such as 1003 (250 words and 3 bytes) end in less than one A32 instruction, which the ARM
// filter must pass through unchanged. With --block-size=40001 the blocks start at 0, 40001, 80002,
// 120003 and 160004, which gives the offsets 0, 1, 2, 3 and 0 modulo 4. The 5000000-byte case
// exceeds the 2 MiB that one LZMA2 chunk can expand to, so it needs at least three chunks. With
// --check=none the comparison of the bytes is the only check of the content.
const RoundTrip kCases[] = {
    {"preset0", "--check=crc32 -0", text_like, 200000},
    {"preset1", "--check=crc32 -1", text_like, 200000},
    {"preset2", "--check=crc32 -2", arm_code_like, 200000},
    {"preset3", "--check=crc32 -3", text_like, 200000},
    {"preset4", "--check=crc32 -4", arm_code_like, 200000},
    {"preset5", "--check=crc32 -5", text_like, 200000},
    {"preset6", "--check=none -6", text_like, 200000},
    {"preset7", "--check=crc32 -7", arm_code_like, 200000},
    {"preset8", "--check=crc32 -8", text_like, 200000},
    {"preset9", "--check=crc32 -9", text_like, 200000},
    {"preset9e", "--check=crc32 -9e", arm_code_like, 200000},
    {"lc0_lp4_pb4", "--check=crc32 --lzma2=lc=0,lp=4,pb=4", arm_code_like, 150000},
    {"lc4_lp0_pb0", "--check=crc32 --lzma2=lc=4,lp=0,pb=0", text_like, 150000},
    {"lc1_lp3_pb2", "--check=crc32 --lzma2=lc=1,lp=3,pb=2", text_like, 150000},
    {"lc3_lp1_pb1", "--check=crc32 --lzma2=lc=3,lp=1,pb=1", arm_code_like, 150000},
    {"lc2_lp2_pb3", "--check=crc32 --lzma2=lc=2,lp=2,pb=3,mode=fast", text_like, 150000},
    {"dict4k", "--check=crc32 --lzma2=preset=6,dict=4KiB", text_like, 100000},
    {"dict64k", "--check=crc32 --lzma2=preset=9e,dict=64KiB", mixed, 400000},
    {"arm_preset6", "--check=crc32 --arm --lzma2=preset=6", arm_code_like, 300000},
    {"arm_9e_dict32m", "--check=crc32 --arm --lzma2=preset=9e,dict=32MiB", arm_code_like, 300001},
    {"arm_odd_tail", "--check=none --arm --lzma2=preset=1", arm_code_like, 1003},
    {"empty", "--check=crc32", text_like, 0},
    {"one_byte", "--check=crc32", text_like, 1},
    {"one_byte_arm", "--check=crc32 --arm --lzma2", arm_code_like, 1},
    {"incompressible", "--check=crc32 -6", random_bytes, 150000},
    {"incompressible_arm", "--check=crc32 --arm --lzma2", random_bytes, 150001},
    {"mixed", "--check=crc32 -6", mixed, 600000},
    {"several_blocks", "--check=crc32 --block-size=40000", text_like, 300000},
    {"several_blocks_arm", "--check=crc32 --block-size=65536 --arm --lzma2=preset=6", arm_code_like,
     300000},
    // Blocks that start at every offset modulo 4 in the output.
    {"several_blocks_arm_odd", "--check=crc32 --block-size=40001 --arm --lzma2=preset=6",
     arm_code_like, 200000},
    {"several_chunks", "--check=crc32 -6", text_like, 5000000},
};

// GoogleTest finds this overload through the argument's namespace and uses it in failure messages,
// so it has to stay in the same namespace as RoundTrip.
void PrintTo(const RoundTrip &c, std::ostream *os)
{
    *os << c.name << " (" << c.options << ", " << c.size << " bytes)";
}

class XzRoundTrip : public testing::TestWithParam<RoundTrip> {};

// The output buffer has no spare byte, so a decoder that needs slack behind the data fails here.
TEST_P(XzRoundTrip, DecodesToTheOriginalWithAnExactlySizedOutput)
{
    const RoundTrip &c = GetParam();
    const Bytes data = c.make(c.size, 7);
    const Bytes stream = xz_compress(data, c.options);
    ASSERT_FALSE(stream.empty());

    // Four trailing bytes, like the size word behind the payload in the image.
    Bytes input = stream;
    input.insert(input.end(), {0xDE, 0xAD, 0xBE, 0xEF});
    const DecodeResult r = xz_decode(input, data.size());
    // xz_decode fills r.out only for XZ_STREAM_END, so with any other result the checks below
    // would say nothing.
    ASSERT_EQ(r.ret, XZ_STREAM_END);
    // The expected position is the size of the stream and not of the input: the decoder has to
    // stop right behind the footer and leave the four extra bytes unread.
    EXPECT_EQ(r.in_pos, stream.size());
    EXPECT_EQ(r.out_pos, data.size());
    EXPECT_TRUE(r.out == data);
}

TEST_P(XzRoundTrip, OutputOneByteShortIsBufError)
{
    const RoundTrip &c = GetParam();
    // For an empty payload data.size() - 1 would wrap around to the largest size_t.
    if (c.size == 0)
        GTEST_SKIP() << "no output to cut";
    const Bytes data = c.make(c.size, 7);
    const DecodeResult r = xz_decode(xz_compress(data, c.options), data.size() - 1);
    // A failed single call must leave both positions at their starting values, even though part of
    // the output may have been written. For the one-byte payloads the output size is 0.
    EXPECT_EQ(r.ret, XZ_BUF_ERROR);
    EXPECT_EQ(r.in_pos, 0u);
    EXPECT_EQ(r.out_pos, 0u);
}

INSTANTIATE_TEST_SUITE_P(Streams, XzRoundTrip, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<RoundTrip> &info) {
                             return std::string(info.param.name);
                         });

// Block headers that carry both sizes (written by the multi-threaded encoder).
TEST(XzRoundTripSizes, BlockHeadersWithSizesDecode)
{
    // 400000 bytes at 100000 per block make four blocks.
    const Bytes data = text_like(400000, 3);
    const Bytes stream = xz_compress(data, "--check=crc32 -T2 --block-size=100000 -6");
    // The 100 spare bytes show that the end comes from the stream and not from a full buffer;
    // r.out holds just the bytes produced, so surplus output would fail the comparison.
    const DecodeResult r = xz_decode(stream, data.size() + 100);
    ASSERT_EQ(r.ret, XZ_STREAM_END);
    EXPECT_TRUE(r.out == data);
}

TEST(XzCrc32, MatchesTheStandardCheckValue)
{
    xz_crc32_init();
    const uint8_t digits[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(xz_crc32(digits, 9, 0), 0xCBF43926u);
    // The result for the first four digits is passed in as the start value for the other five,
    // which must give the same CRC as one call over all nine.
    EXPECT_EQ(xz_crc32(digits + 4, 5, xz_crc32(digits, 4, 0)), 0xCBF43926u);
}

// Large buffers take the four-part path; each length must agree with a
// bit-at-a-time reference, also when continued from an earlier CRC.
TEST(XzCrc32, SplitPathMatchesBitwiseReference)
{
    xz_crc32_init();
    const Bytes data = random_bytes(100003, 21);
    auto reference = [&](size_t n) {
        // Reflected CRC-32: 0u - (crc & 1) is all ones when the low bit is set and zero otherwise,
        // so the polynomial is applied without a branch.
        uint32_t crc = 0xFFFFFFFFu;
        for (size_t i = 0; i < n; ++i) {
            crc ^= data[i];
            for (int k = 0; k < 8; ++k)
                crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
        }
        return ~crc;
    };
    // The lengths lie on both sides of 4096 and leave different remainders when divided by four:
    // 4099 and 100003 leave 3, 65536 leaves 0.
    for (size_t n :
         {size_t(4095), size_t(4096), size_t(4097), size_t(4099), size_t(65536), data.size()}) {
        EXPECT_EQ(xz_crc32(data.data(), n, 0), reference(n)) << n;
        // Starting at byte 5 also changes the alignment of the data, and the total must still
        // match the reference over all n bytes.
        EXPECT_EQ(xz_crc32(data.data() + 5, n - 5, xz_crc32(data.data(), 5, 0)), reference(n)) << n;
    }
}

} // namespace
