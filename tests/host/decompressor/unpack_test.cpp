#include "decompressor/heap.h"
#include "decompressor/unpack.h"
#include "decompressor_globals.h"
#include "image/layout.h"
#include "tests/host/support/host_files.h"
#include "xz/xz.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using bytes = std::vector<uint8_t>;

bytes sample_kernel()
{
    bytes data(70000);
    for (size_t i = 0; i < data.size(); i++)
        data[i] = uint8_t((i % 251) ^ (i >> 9));
    // Some Arm branch-and-link words for the branch filter to convert.
    for (size_t i = 0; i + 4 <= data.size(); i += 64)
        data[i + 3] = 0xeb;
    return data;
}

const char kImageOptions[] = IMAGE_XZ_OPTIONS; // tools/image_xz_options

// The payload as the image carries it: the stream, then its size word.
bytes payload_of(const bytes &stream, uint32_t size)
{
    bytes payload = stream;
    for (int i = 0; i < 4; i++)
        payload.push_back(uint8_t(size >> (8 * i)));
    return payload;
}

class Unpack : public ::testing::Test {
protected:
    alignas(8) uint8_t arena[HEAP_SIZE];
    bytes kernel = sample_kernel();
    bytes output = bytes(kernel.size() + 64, 0x5a);

    uintptr_t arena_start() const { return reinterpret_cast<uintptr_t>(arena); }

    // Runs the driver the way the start-up code calls it; the halt of a
    // failing decode comes back as the messages it was given.
    void unpack(const bytes &payload, size_t arena_size = sizeof arena)
    {
        host::reset_globals(payload);
        try {
            unpack_kernel(reinterpret_cast<uintptr_t>(output.data()), arena_start(),
                          arena_start() + arena_size, 0x12345678);
        } catch (const std::exception &) {
        }
    }
};

TEST_F(Unpack, DecodesThePayloadAndLeavesTheHeapWhole)
{
    unpack(payload_of(xz_compress(kernel, kImageOptions), kernel.size()));
    EXPECT_TRUE(host::halt_messages.empty()) << host::halt_messages[0];
    EXPECT_TRUE(std::equal(kernel.begin(), kernel.end(), output.begin()));
    EXPECT_EQ(output[kernel.size()], 0x5a) << "nothing written past the kernel";

    EXPECT_EQ(host::kernel_dest, reinterpret_cast<uintptr_t>(output.data()));
    EXPECT_EQ(host::heap_start, arena_start());
    EXPECT_EQ(host::heap_limit, arena_start() + sizeof arena);
    EXPECT_EQ(host::machine_number, 0x12345678u);
    EXPECT_EQ(host::heap_live_count, 0);
    EXPECT_EQ(host::heap_next, arena_start());
}

TEST_F(Unpack, EveryFailureHaltsWithItsMessage)
{
    const bytes good = xz_compress(kernel, kImageOptions);
    bytes bad_magic = good;
    bad_magic[0] ^= 0xff;
    bytes flipped = good;
    flipped[good.size() / 2] ^= 0x10;
    bytes truncated(good.begin(), good.begin() + good.size() / 2);

    struct {
        const char *name;
        bytes stream;
        const char *message;
    } cases[] = {
        {"wrong magic", bad_magic, "Input is not in the XZ format (wrong magic bytes)"},
        {"CRC64 check", xz_compress(kernel, "--check=crc64"),
         "Input was encoded with settings that are not supported by this XZ decoder"},
        {"SHA-256 check", xz_compress(kernel, "--check=sha256"),
         "Input was encoded with settings that are not supported by this XZ decoder"},
        {"delta filter", xz_compress(kernel, "--check=crc32 --delta --lzma2"),
         "Input was encoded with settings that are not supported by this XZ decoder"},
        {"flipped byte", flipped, "XZ-compressed data is corrupt"},
        {"truncated stream", truncated, "XZ-compressed data is corrupt"},
    };
    for (const auto &c : cases) {
        unpack(payload_of(c.stream, kernel.size()));
        ASSERT_EQ(host::halt_messages.size(), 1u) << c.name;
        EXPECT_EQ(host::halt_messages[0], c.message) << c.name;
        EXPECT_EQ(host::heap_live_count, 0) << c.name << ": the decoder's memory is released first";
    }
}

// The size word is the room the placement made: a stream that decodes to
// more halts without writing a byte past it; one that decodes to less (or
// exactly that) boots.
TEST_F(Unpack, SizeWordBoundsTheOutput)
{
    const bytes stream = xz_compress(kernel, kImageOptions);
    const uint32_t real = kernel.size();
    struct {
        uint32_t size_word;
        bool decodes;
    } cases[] = {
        {0, false},        {1, false},   {4096, false},    {real / 2, false},
        {real - 1, false}, {real, true}, {real + 1, true}, {real + 64, true},
    };
    for (const auto &c : cases) {
        output.assign(kernel.size() + 64, 0x5a);
        unpack(payload_of(stream, c.size_word));
        if (c.decodes) {
            EXPECT_TRUE(host::halt_messages.empty()) << c.size_word;
            EXPECT_TRUE(std::equal(kernel.begin(), kernel.end(), output.begin())) << c.size_word;
            continue;
        }
        ASSERT_EQ(host::halt_messages.size(), 1u) << c.size_word;
        EXPECT_EQ(host::halt_messages[0], "XZ-compressed data is corrupt") << c.size_word;
        const auto first_written = std::find_if(output.begin() + c.size_word, output.end(),
                                                [](uint8_t b) { return b != 0x5a; });
        EXPECT_EQ(first_written, output.end()) << "size word " << c.size_word << ": byte "
                                               << (first_written - output.begin()) << " written";
    }
}

TEST_F(Unpack, WrapperReportsOnceAndReturnsMinusOne)
{
    static std::vector<std::string> messages;
    messages.clear();
    bytes stream = xz_compress(kernel, kImageOptions);
    stream[0] = 0;
    host::reset_globals();
    host::heap_start = arena_start();
    host::heap_limit = arena_start() + sizeof arena;
    EXPECT_EQ(xz_unpack_buffer(stream.data(), stream.size(), output.data(), output.size(),
                               [](const char *m) { messages.emplace_back(m); }),
              -1);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Input is not in the XZ format (wrong magic bytes)");
}

TEST_F(Unpack, ArenaTooSmallForTheDecoderHalts)
{
    // What the decoder takes from the arena, all at its set-up.
    host::reset_globals();
    host::heap_start = arena_start();
    host::heap_limit = arena_start() + sizeof arena;
    struct xz_dec *state = xz_dec_init(XZ_SINGLE, 0);
    ASSERT_NE(state, nullptr);
    const size_t taken = host::heap_next - arena_start();
    EXPECT_EQ(host::heap_live_count, 3);
    xz_dec_end(state);
    EXPECT_LE(taken, 29720u);

    const bytes payload = payload_of(xz_compress(kernel, kImageOptions), kernel.size());
    unpack(payload, taken);
    ASSERT_EQ(host::halt_messages.size(), 1u) << "the last block must end below the limit";
    EXPECT_EQ(host::halt_messages[0], "XZ decompressor ran out of memory");
    EXPECT_EQ(host::heap_live_count, 0);

    unpack(payload, taken + 1);
    EXPECT_TRUE(host::halt_messages.empty());
}

} // namespace
