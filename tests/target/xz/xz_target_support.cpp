/*
 * Backs the decoder's target tests with memory and checks. Scratch is carved upward from
 * test_program_end by a counter that only grows, and it supplies guarded buffers, the heap arena
 * and the translation table behind the unmapped megabyte. Guard and fill bytes are functions of
 * their index, so the checks recompute the pattern instead of keeping a copy. The test heap lays
 * out its blocks as guarded buffers in one arena. decode_once resets that heap before it creates a
 * decoder, so the heap queries made afterwards describe that one run.
 */
#include "tests/target/xz/xz_target_support.h"

#include "common/string.h"
#include "tests/target/common/target_test.h"

extern "C" {
extern const uint32_t xz_corpus_count;
extern const uint32_t xz_corpus[];
extern uint8_t test_program_end[];
uint32_t crc32_table[256];
}

uint32_t corpus_count()
{
    return xz_corpus_count;
}

// Each record holds offsets from the table itself, so that it needs no
// relocation wherever the program was loaded.
corpus_case corpus_entry(uint32_t index)
{
    // Five words a record. Words 0, 1 and 3 are byte offsets from the table's start; words 2 and 4
    // are plain sizes.
    const uint32_t *record = xz_corpus + 5 * index;
    const uint8_t *base = reinterpret_cast<const uint8_t *>(xz_corpus);
    return {reinterpret_cast<const char *>(base + record[0]), base + record[1], record[2], base + record[3],
            record[4]};
}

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
    // A size of 0 reserves nothing, so take_scratch(0) reads the current top; 13 reserves 16.
    scratch_used += (size + 7) & ~7u;
    return block;
}

namespace {

uint8_t *hole;

// A rear guard at the hole would lie in unmapped memory, so fill_guarded and guards_intact skip it
// on this test.
bool ends_at_hole(const guarded_buffer &buffer)
{
    return hole && buffer.base + buffer.size == hole;
}

} // namespace

guarded_buffer input_at_hole(uint32_t size)
{
    if (!hole) {
        // Rounding up to 16 KiB loses less than 16 KiB, so 32 KiB always leave room for an aligned
        // 16 KiB table.
        uint8_t *const raw = take_scratch(32 * 1024);
        uint32_t *const table = reinterpret_cast<uint32_t *>((reinterpret_cast<uint32_t>(raw) + 0x3fff) & ~0x3fffu);
        const uint32_t top = reinterpret_cast<uint32_t>(take_scratch(0));
        const uint32_t megabyte = 1u << 20;
        // Leaves at least 1 MiB between top and hole, room for a 512 KiB input and its front
        // guard: top 0x123458 gives 0x300000, top 0x100000 gives 0x200000.
        hole = reinterpret_cast<uint8_t *>((top + 2 * megabyte - 1) & ~(megabyte - 1));
        map_all_but_one_megabyte(table, reinterpret_cast<uint32_t>(hole));
        // Later scratch lies above the hole.
        take_scratch(uint32_t(hole - take_scratch(0)) + megabyte);
    }
    // Each call returns memory ending at the same address, so a new input overwrites the previous
    // one.
    return {hole - size, size};
}

guarded_buffer make_guarded(uint32_t size, uint32_t skew)
{
    // The 8 spare bytes absorb the skew of up to 7; skew 3 puts the base at 3 modulo 8.
    uint8_t *raw = take_scratch(size + 2 * kGuardBytes + 8);
    return {raw + kGuardBytes + (skew & 7), size};
}

void fill_guarded(const guarded_buffer &buffer)
{
    for (uint32_t i = 0; i < kGuardBytes; i++) {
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
        if (buffer.base[-1 - int32_t(i)] != guard_byte(i) ||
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

// ---- the heap ----------------------------------------------------------------

namespace {

constexpr uint32_t kMaxBlocks = 8;
constexpr uint32_t kHeapArena = 40 * 1024;

struct heap_block {
    guarded_buffer buffer;
    bool live;
};

heap_block blocks[kMaxBlocks];
uint32_t block_count;
uint8_t *arena;
uint32_t arena_used;
int bad_releases;

} // namespace

void test_heap_reset()
{
    if (!arena)
        arena = take_scratch(kHeapArena);
    // The arena is taken once and reused, so blocks from before a reset are overwritten by later
    // ones.
    block_count = 0;
    arena_used = 0;
    bad_releases = 0;
}

extern "C" void *heap_alloc(int32_t size)
{
    // Size 10 needs 152 bytes: the block starts at offset 68 and its rear guard ends at 142.
    const uint32_t need = (uint32_t(size) + 7 + 2 * kGuardBytes + 8) & ~7u;
    if (size < 0 || block_count == kMaxBlocks || arena_used + need > kHeapArena)
        return nullptr;
    // Guards are a multiple of 8 bytes: the block starts at 4 modulo 8.
    heap_block &block = blocks[block_count++];
    block.buffer = {arena + arena_used + kGuardBytes + 4, uint32_t(size)};
    block.live = true;
    arena_used += need;
    fill_guarded(block.buffer);
    return block.buffer.base;
}

extern "C" void heap_release(void *address)
{
    for (uint32_t i = 0; i < block_count; i++) {
        // Testing live as well makes a second release of the same block count as a bad one.
        // Released memory is not reused before the next reset.
        if (blocks[i].buffer.base == address && blocks[i].live) {
            blocks[i].live = false;
            return;
        }
    }
    bad_releases++;
}

bool test_heap_guards_intact()
{
    // Released blocks are checked too, since their guards stay in place.
    for (uint32_t i = 0; i < block_count; i++)
        if (!guards_intact(blocks[i].buffer))
            return false;
    return true;
}

int test_heap_live_blocks()
{
    int live = 0;
    for (uint32_t i = 0; i < block_count; i++)
        live += blocks[i].live;
    return live;
}

int test_heap_bad_releases()
{
    return bad_releases;
}

xz_ret decode_once(xz_buf *buffer)
{
    test_heap_reset();
    xz_crc32_init();
    xz_dec *state = xz_dec_init(XZ_SINGLE, 0);
    if (!state)
        return XZ_MEM_ERROR;
    const xz_ret ret = xz_dec_run(state, buffer);
    xz_dec_end(state);
    return ret;
}

bool is_possible_result(xz_ret ret)
{
    return ret == XZ_STREAM_END || ret == XZ_FORMAT_ERROR || ret == XZ_OPTIONS_ERROR || ret == XZ_DATA_ERROR ||
           ret == XZ_BUF_ERROR;
}
