// Each way a stream can be refused, on small streams made by xz and then
// edited where xz cannot produce the fault.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string.h>

#include "tests/host/xz/xz_test_support.h"

namespace {

const Bytes &sample_data()
{
    static const Bytes data = arm_code_like(20000, 11);
    return data;
}

// One block, CRC32, Arm BCJ + LZMA2: the payload's own shape.
const Bytes &sample_stream()
{
    static const Bytes stream = xz_compress(sample_data(), "--check=crc32 --arm --lzma2=preset=6");
    return stream;
}

xz_ret decode(const Bytes &stream)
{
    return xz_decode(stream, sample_data().size() + 64).ret;
}

TEST(XzErrors, SampleStreamIsValid)
{
    const DecodeResult r = xz_decode(sample_stream(), sample_data().size());
    ASSERT_EQ(r.ret, XZ_STREAM_END);
    EXPECT_TRUE(r.out == sample_data());
}

TEST(XzErrors, WrongMagicIsFormatError)
{
    for (size_t i = 0; i < 6; ++i) {
        Bytes s = sample_stream();
        s[i] ^= 0x01;
        EXPECT_EQ(decode(s), XZ_FORMAT_ERROR) << "magic byte " << i;
    }
    EXPECT_EQ(decode(Bytes{'P', 'K', 3, 4}), XZ_FORMAT_ERROR);
}

// Streams xz writes with settings this decoder does not build.
TEST(XzErrors, UnsupportedChecksAndFiltersAreOptionsErrors)
{
    const Bytes data = text_like(5000, 5);
    const char *const options[] = {
        "--check=crc64",
        "--check=sha256",
        "--check=crc32 --delta=dist=4 --lzma2",
        "--check=crc32 --x86 --lzma2",
        "--check=crc32 --arm --x86 --lzma2",
        "--check=crc32 --arm=start=16 --lzma2",
        "--check=crc32 --armthumb --lzma2",
    };
    for (const char *o : options) {
        const Bytes s = xz_compress(data, o);
        if (s.empty())
            continue; // this xz refuses the combination itself
        EXPECT_EQ(xz_decode(s, data.size()).ret, XZ_OPTIONS_ERROR) << o;
    }
}

TEST(XzErrors, ReservedBitsAndLargeDictionaryAreOptionsErrors)
{
    const StreamLayout l = stream_layout(sample_stream());
    struct Edit {
        const char *what;
        size_t offset;
        uint8_t value;
        size_t crc_start, crc_size;
    } const edits[] = {
        {"stream flags byte 0", 6, 0x01, 6, 6},
        {"stream flags reserved nibble", 7, 0x11, 6, 6},
        {"block flags reserved bit", l.block_header + 1, 0x05, l.block_header, l.block_header_size},
        {"three filters", l.block_header + 1, 0x02, l.block_header, l.block_header_size},
        {"lzma2 dictionary 41", l.block_header + 6, 41, l.block_header, l.block_header_size},
        {"header padding", l.block_header + l.block_header_size - 5, 0x01, l.block_header,
         l.block_header_size},
    };
    for (const Edit &e : edits) {
        Bytes s = sample_stream();
        s[e.offset] = e.value;
        fix_crc(s, e.crc_start, e.crc_size);
        EXPECT_EQ(decode(s), XZ_OPTIONS_ERROR) << e.what;
    }
}

TEST(XzErrors, LzmaDictionaryForty)
{
    // 40 is the largest dictionary property: accepted (single-call mode does
    // not use it).
    const StreamLayout l = stream_layout(sample_stream());
    Bytes s = sample_stream();
    ASSERT_EQ(s[l.block_header + 4], 0x21); // filter 2: LZMA2, property at +6
    s[l.block_header + 6] = 40;
    fix_crc(s, l.block_header, l.block_header_size);
    EXPECT_EQ(decode(s), XZ_STREAM_END);
}

// Any single flipped byte after the magic is caught: CRCs cover the headers,
// the index and the footer, the check covers the data.
TEST(XzErrors, EveryFlippedByteIsDetected)
{
    const Bytes &valid = sample_stream();
    for (size_t i = 6; i < valid.size(); ++i) {
        Bytes s = valid;
        s[i] ^= 0x20;
        const xz_ret r = decode(s);
        EXPECT_TRUE(r == XZ_DATA_ERROR || r == XZ_OPTIONS_ERROR || r == XZ_BUF_ERROR)
            << "byte " << i << " gave " << r;
    }
}

TEST(XzErrors, CrcMismatchesAreDataErrors)
{
    const StreamLayout l = stream_layout(sample_stream());
    const size_t offsets[] = {
        8,                                        // stream header CRC
        l.block_header + l.block_header_size - 1, // block header CRC
        l.index - 1,                              // block check (CRC32 of the data)
        l.index + l.index_size - 1,               // index CRC
        l.footer,                                 // footer CRC
    };
    for (size_t off : offsets) {
        Bytes s = sample_stream();
        s[off] ^= 0x80;
        EXPECT_EQ(decode(s), XZ_DATA_ERROR) << "offset " << off;
    }
}

TEST(XzErrors, CorruptCompressedDataIsDataError)
{
    const StreamLayout l = stream_layout(sample_stream());
    const size_t data_start = l.block_header + l.block_header_size;
    const size_t edits[] = {data_start + 6, data_start + 200, l.index - 40};
    for (size_t off : edits) {
        Bytes s = sample_stream();
        s[off] ^= 0x55;
        EXPECT_EQ(decode(s), XZ_DATA_ERROR) << "offset " << off;
    }
    // A control byte that LZMA2 does not define.
    Bytes s = sample_stream();
    s[data_start] = 0x03;
    EXPECT_EQ(decode(s), XZ_DATA_ERROR);
}

// Finds a sample whose compressed data is not a multiple of 4 long, so that
// block padding exists, and whose index has padding too.
struct Padded {
    Bytes data, stream;
    StreamLayout layout;
    size_t block_padding, index_padding; // offsets of the first padding bytes
};

Padded padded_stream()
{
    for (size_t n = 3000;; n += 7) {
        Padded p;
        p.data = text_like(n, 2);
        p.stream = xz_compress(p.data, "--check=crc32 -1");
        p.layout = stream_layout(p.stream);
        const size_t check = 4;
        // One record: indicator, count 1, unpadded and uncompressed VLIs.
        const uint8_t *rec = &p.stream[p.layout.index + 2];
        uint64_t unpadded = 0;
        size_t k = 0;
        do
            unpadded |= (uint64_t)(rec[k] & 0x7F) << (7 * k);
        while (rec[k++] & 0x80);
        size_t j = k;
        while (rec[j++] & 0x80) {
        }
        const size_t records_end = p.layout.index + 2 + j;
        const size_t compressed_end = 12 + (size_t)unpadded - check;
        if (compressed_end % 4 != 0 && records_end % 4 != 0) {
            p.block_padding = compressed_end;
            p.index_padding = records_end;
            return p;
        }
    }
}

TEST(XzErrors, NonZeroPaddingIsDataError)
{
    const Padded p = padded_stream();
    Bytes s = p.stream;
    s[p.block_padding] = 0x01;
    EXPECT_EQ(xz_decode(s, p.data.size()).ret, XZ_DATA_ERROR) << "block padding";

    s = p.stream;
    s[p.index_padding] = 0x01;
    fix_crc(s, p.layout.index, p.layout.index_size);
    EXPECT_EQ(xz_decode(s, p.data.size()).ret, XZ_DATA_ERROR) << "index padding";
}

TEST(XzErrors, IndexOrFooterThatDisagreeIsDataError)
{
    const Padded p = padded_stream();
    const StreamLayout &l = p.layout;
    const size_t n = p.data.size();

    // Record count 2 where one block was decoded.
    Bytes s = p.stream;
    s[l.index + 1] = 2;
    fix_crc(s, l.index, l.index_size);
    EXPECT_EQ(xz_decode(s, n).ret, XZ_DATA_ERROR) << "record count";

    // Uncompressed size off by one (its first VLI byte).
    s = p.stream;
    size_t k = l.index + 2;
    while (s[k] & 0x80)
        ++k;
    s[k + 1] ^= 0x01;
    fix_crc(s, l.index, l.index_size);
    EXPECT_EQ(xz_decode(s, n).ret, XZ_DATA_ERROR) << "uncompressed size";

    // Unpadded size off by one.
    s = p.stream;
    s[l.index + 2] ^= 0x01;
    fix_crc(s, l.index, l.index_size);
    EXPECT_EQ(xz_decode(s, n).ret, XZ_DATA_ERROR) << "unpadded size";

    // Backward size one word too large.
    s = p.stream;
    s[l.footer + 4] += 1;
    fix_crc(s, l.footer, 10);
    EXPECT_EQ(xz_decode(s, n).ret, XZ_DATA_ERROR) << "backward size";

    // Footer flags that differ from the header's (check none vs CRC32).
    s = p.stream;
    s[l.footer + 9] = 0x00;
    fix_crc(s, l.footer, 10);
    EXPECT_EQ(xz_decode(s, n).ret, XZ_DATA_ERROR) << "footer flags";

    s = p.stream;
    s[l.footer + 11] = 'Q';
    EXPECT_EQ(xz_decode(s, n).ret, XZ_DATA_ERROR) << "footer magic";
}

TEST(XzErrors, BlockHeaderSizesThatDisagreeAreDataErrors)
{
    // The multi-threaded encoder writes both sizes into each block header.
    const Bytes data = text_like(3000, 9);
    const Bytes valid = xz_compress(data, "--check=crc32 -T2 --block-size=100000 -1");
    const StreamLayout l = stream_layout(valid);
    ASSERT_EQ(valid[l.block_header + 1] & 0xC0, 0xC0);
    ASSERT_EQ(xz_decode(valid, data.size()).ret, XZ_STREAM_END);

    // The compressed size comes first; the uncompressed size follows it.
    size_t k = l.block_header + 2;
    const size_t compressed_size = k;
    while (valid[k] & 0x80)
        ++k;
    const size_t uncompressed_size = k + 1;
    for (size_t off : {compressed_size, uncompressed_size}) {
        Bytes s = valid;
        s[off] ^= 0x01;
        fix_crc(s, l.block_header, l.block_header_size);
        EXPECT_EQ(xz_decode(s, data.size() + 16).ret, XZ_DATA_ERROR) << "offset " << off;
    }
}

TEST(XzErrors, EveryTruncationIsBufError)
{
    const Bytes &valid = sample_stream();
    for (size_t n = 1; n < valid.size(); ++n) {
        const Bytes s(valid.begin(), valid.begin() + (ptrdiff_t)n);
        EXPECT_EQ(decode(s), XZ_BUF_ERROR) << "cut to " << n;
    }
    EXPECT_EQ(decode(Bytes{}), XZ_BUF_ERROR);
}

TEST(XzErrors, NoOutputRoomIsBufError)
{
    const Bytes &valid = sample_stream();
    for (size_t room : {size_t(0), size_t(1), sample_data().size() / 2, sample_data().size() - 1})
        EXPECT_EQ(xz_decode(valid, room).ret, XZ_BUF_ERROR) << "room " << room;
}

// The stream ends right before a page that may not be touched; in_size
// reaches into it, as the size word behind the payload does in the image.
TEST(XzErrors, NothingBehindTheFooterIsRead)
{
    const Bytes &valid = sample_stream();
    const size_t page = (size_t)sysconf(_SC_PAGESIZE);
    const size_t span = ((valid.size() + page - 1) / page + 1) * page;
    uint8_t *map = static_cast<uint8_t *>(
        mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(map, MAP_FAILED);
    uint8_t *guard = map + span - page;
    ASSERT_EQ(mprotect(guard, page, PROT_NONE), 0);
    uint8_t *in = guard - valid.size();
    memcpy(in, valid.data(), valid.size());

    Bytes out(sample_data().size());
    xz_crc32_init();
    xz_dec *dec = xz_dec_init(XZ_SINGLE, 0);
    ASSERT_NE(dec, nullptr);
    xz_buf b{in, 0, valid.size() + 4, out.data(), 0, out.size()};
    EXPECT_EQ(xz_dec_run(dec, &b), XZ_STREAM_END);
    EXPECT_EQ(b.in_pos, valid.size());
    EXPECT_TRUE(out == sample_data());
    xz_dec_end(dec);
    munmap(map, span);
}

// An unbounded output size (the image passes all ones) is a position limit,
// never an end pointer.
TEST(XzErrors, UnboundedOutputSize)
{
    const Bytes &valid = sample_stream();
    Bytes out(sample_data().size());
    xz_crc32_init();
    xz_dec *dec = xz_dec_init(XZ_SINGLE, 0);
    ASSERT_NE(dec, nullptr);
    xz_buf b{valid.data(), 0, valid.size(), out.data(), 0, SIZE_MAX};
    EXPECT_EQ(xz_dec_run(dec, &b), XZ_STREAM_END);
    EXPECT_EQ(b.out_pos, sample_data().size());
    EXPECT_TRUE(out == sample_data());
    xz_dec_end(dec);
}

} // namespace
