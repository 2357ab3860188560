// The decoder's environment in host programs that need no arena of their
// own (fuzzer, benchmark): the CRC table and the allocation hooks on malloc.
#include <stdint.h>
#include <stdlib.h>

#include "xz/crc32_table_size.h"

extern "C" uint32_t crc32_table[XZ_CRC32_TABLE_ENTRIES];
uint32_t crc32_table[XZ_CRC32_TABLE_ENTRIES];

extern "C" void *heap_alloc(int32_t size)
{
    return size < 0 ? nullptr : malloc(size ? (size_t)size : 1);
}

extern "C" void heap_release(void *block)
{
    free(block);
}
