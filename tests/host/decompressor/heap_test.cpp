/*
 * Drives heap_alloc and heap_release through the host globals: each test starts from cleared
 * globals and a 128-byte arena, then checks the returned addresses together with heap_next and
 * heap_live_count.
 */
#include "decompressor/heap.h"
#include "decompressor_globals.h"

#include <gtest/gtest.h>

namespace {

class Heap : public ::testing::Test {
protected:
    alignas(8) uint8_t arena[256];
    uintptr_t base() const { return reinterpret_cast<uintptr_t>(arena); }

    void SetUp() override
    {
        host::reset_globals();
        host::heap_start = base();
        host::heap_limit = base() + 128;
    }
    uintptr_t alloc(int32_t size) { return reinterpret_cast<uintptr_t>(heap_alloc(size)); }
};

TEST_F(Heap, BlocksAreAlignedAndBackToBack)
{
    EXPECT_EQ(alloc(5), base());
    EXPECT_EQ(alloc(0), base() + 8); // size 0 is a live block at the aligned position
    // The first block ends at 5, which rounds up to 8; the empty block takes no room, so this one
    // shares its address and ends at 12.
    EXPECT_EQ(alloc(4), base() + 8);
    EXPECT_EQ(host::heap_live_count, 3);
    EXPECT_EQ(host::heap_next, base() + 12);
}

TEST_F(Heap, UnalignedStartIsRoundedUp)
{
    host::heap_start = base() + 1;
    EXPECT_EQ(alloc(4), base() + 4);
}

TEST_F(Heap, RefusalsChangeNothing)
{
    EXPECT_EQ(alloc(-1), 0u);
    EXPECT_EQ(host::heap_next, 0u);
    EXPECT_EQ(host::heap_live_count, 0);

    EXPECT_EQ(alloc(128), 0u) << "a block ending exactly at the limit is refused";
    EXPECT_EQ(host::heap_live_count, 0);
    EXPECT_EQ(alloc(127), base()) << "one byte lower fits";
    // The next aligned position is 128, the limit itself, so even an empty block is refused.
    EXPECT_EQ(alloc(0), 0u) << "the arena's last byte is never handed out";
    EXPECT_EQ(host::heap_live_count, 1);
}

TEST_F(Heap, NoLimitRefusesNoSize)
{
    host::heap_limit = 0;
    EXPECT_EQ(alloc(0x10000000), base());
    EXPECT_EQ(alloc(1), base() + 0x10000000);
}

TEST_F(Heap, BlockWrappingTheAddressSpaceIsRefused)
{
    host::heap_limit = 0;
    // This start is already aligned, and adding 16 would wrap round to 8.
    host::heap_next = UINTPTR_MAX - 7;
    EXPECT_EQ(alloc(16), 0u);
    EXPECT_EQ(host::heap_live_count, 0);
}

TEST_F(Heap, ArenaIsWholeAgainAfterTheLastRelease)
{
    void *a = heap_alloc(8), *b = heap_alloc(8), *c = heap_alloc(8);
    heap_release(c);
    heap_release(a);
    EXPECT_EQ(host::heap_next, base() + 24) << "nothing is reused while a block lives";
    EXPECT_EQ(alloc(4), base() + 24);
    heap_release(b);
    // A null release counts too: releasing b leaves one live block, and this call brings the count
    // to 0 and resets heap_next.
    heap_release(nullptr);
    EXPECT_EQ(host::heap_live_count, 0);
    EXPECT_EQ(host::heap_next, base());
    EXPECT_EQ(alloc(4), base());
}

} // namespace
