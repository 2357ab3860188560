#include "tests/host/xz/test_heap.h"

#include <stdlib.h>

#include "xz/crc32_table_size.h"

extern "C" uint32_t crc32_table[XZ_CRC32_TABLE_ENTRIES];
uint32_t crc32_table[XZ_CRC32_TABLE_ENTRIES];

namespace {
std::vector<int32_t> recorded;
int fail_request = 0;
int live = 0;
} // namespace

namespace test_heap {

void reset(int fail_at)
{
    recorded.clear();
    fail_request = fail_at;
}

const std::vector<int32_t> &requests()
{
    return recorded;
}

int live_blocks()
{
    return live;
}

} // namespace test_heap

extern "C" void *heap_alloc(int32_t size)
{
    recorded.push_back(size);
    if (fail_request != 0 && (int)recorded.size() == fail_request)
        return nullptr;
    if (size < 0)
        return nullptr;
    // Fresh garbage, so the decoder cannot rely on zeroed blocks.
    void *block = malloc(size ? (size_t)size : 1);
    if (block)
        for (int32_t i = 0; i < size; ++i)
            static_cast<uint8_t *>(block)[i] = (uint8_t)(0xA5 ^ i);
    ++live;
    return block;
}

extern "C" void heap_release(void *block)
{
    --live;
    free(block);
}
