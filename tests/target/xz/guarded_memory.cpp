/*
 * Hands out RAM above the program in rising stretches, never given back, and builds the tests'
 * buffers from it. The two hole functions place a buffer against either side of one unmapped
 * megabyte, set up on first use. Filling and checking recognise such a buffer by its address and
 * leave out the guard that would lie in the hole.
 */
#include "tests/target/xz/guarded_memory.h"

#include "tests/target/common/unmapped_megabyte.h"

extern "C" uint8_t test_program_end[];

namespace {

uint32_t scratch_used;

uint8_t guard_byte(uint32_t i)
{
    return uint8_t(0xa5 ^ (i * 0x3b));
}

uint8_t fill_byte(uint32_t i)
{
    return uint8_t(0x5a + i * 7);
}

} // namespace

uint8_t *take_scratch(uint32_t size)
{
    const uint32_t start = (reinterpret_cast<uint32_t>(test_program_end) + 7) & ~7u;
    uint8_t *block = reinterpret_cast<uint8_t *>(start + scratch_used);
    // Rounding keeps the next stretch 8-byte aligned; a size of 0 takes nothing and just tells
    // where free RAM starts.
    scratch_used += (size + 7) & ~7u;
    return block;
}

namespace {

uint8_t *hole;
constexpr uint32_t kMegabyte = 1u << 20;
// Kept free right behind the hole for output_after_hole.
constexpr uint32_t kAfterHole = 64 * 1024;

bool ends_at_hole(const guarded_buffer &buffer)
{
    return hole && buffer.base + buffer.size == hole;
}

bool starts_after_hole(const guarded_buffer &buffer)
{
    return hole && buffer.base == hole + kMegabyte;
}

void make_hole()
{
    if (hole)
        return;
    uint8_t *const raw = take_scratch(32 * 1024);
    // Rounding up to a 16 KiB boundary skips less than 16 KiB, so at least 16 of the 32 KiB remain
    // for the table.
    uint32_t *const table = reinterpret_cast<uint32_t *>(
        (reinterpret_cast<uint32_t>(raw) + 0x3fff) & ~0x3fffu);
    const uint32_t top = reinterpret_cast<uint32_t>(take_scratch(0));
    // Picks a megabyte boundary at least 1 MiB above top, which leaves room for inputs below the
    // hole: top 0x40123450 gives 0x40300000.
    hole = reinterpret_cast<uint8_t *>((top + 2 * kMegabyte - 1) & ~(kMegabyte - 1));
    map_all_but_one_megabyte(table, reinterpret_cast<uint32_t>(hole));
    // Later scratch lies above the hole.
    take_scratch(uint32_t(hole - take_scratch(0)) + kMegabyte + kAfterHole);
}

} // namespace

guarded_buffer input_at_hole(uint32_t size)
{
    make_hole();
    // Each input ends at the same address, so a new one overwrites the last.
    return {hole - size, size};
}

guarded_buffer output_after_hole(uint32_t size)
{
    make_hole();
    // Capped at 65472 bytes so that the back guard still fits in the reserved 64 KiB.
    return {hole + kMegabyte, size <= kAfterHole - kGuardBytes ? size : kAfterHole - kGuardBytes};
}

guarded_buffer make_guarded(uint32_t size, uint32_t skew)
{
    uint8_t *raw = take_scratch(size + 2 * kGuardBytes + 8);
    return {raw + kGuardBytes + (skew & 7), size};
}

void fill_guarded(const guarded_buffer &buffer)
{
    for (uint32_t i = 0; i < kGuardBytes; i++) {
        if (!starts_after_hole(buffer))
            buffer.base[-1 - int32_t(i)] = guard_byte(i);
        if (!ends_at_hole(buffer))
            buffer.base[buffer.size + i] = guard_byte(i + kGuardBytes);
    }
    for (uint32_t i = 0; i < buffer.size; i++)
        buffer.base[i] = fill_byte(i);
}

bool guards_intact(const guarded_buffer &buffer)
{
    for (uint32_t i = 0; i < kGuardBytes; i++)
        if ((!starts_after_hole(buffer) && buffer.base[-1 - int32_t(i)] != guard_byte(i)) ||
            (!ends_at_hole(buffer) && buffer.base[buffer.size + i] != guard_byte(i + kGuardBytes)))
            return false;
    return true;
}

bool fill_intact(const guarded_buffer &buffer, uint32_t from, uint32_t to)
{
    for (uint32_t i = from; i < to; i++)
        if (buffer.base[i] != fill_byte(i))
            return false;
    return true;
}
