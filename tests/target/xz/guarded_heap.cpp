/*
 * Serves the decoder's allocations from one scratch arena, front to back, and records them in a
 * table. A release just clears the live flag, so the guards of released blocks are still checked
 * and their space is not reused before the next reset. test_heap_reset must run before the first
 * allocation, since it also obtains the arena.
 */
#include "tests/target/xz/guarded_heap.h"

#include "tests/target/xz/guarded_memory.h"
#include "xz/xz_config.h"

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
    block_count = 0;
    arena_used = 0;
    bad_releases = 0;
}

extern "C" void *heap_alloc(int32_t size)
{
    // Size 10 needs 152 bytes: the block takes offsets 68 to 77 and its back guard ends at 141.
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
        if (blocks[i].buffer.base == address && blocks[i].live) {
            blocks[i].live = false;
            return;
        }
    }
    // A second release of the same block ends up here too.
    bad_releases++;
}

bool test_heap_guards_intact()
{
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
