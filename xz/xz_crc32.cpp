// CRC-32 as the .xz format uses it (reflected, polynomial 0xEDB88320). The
// table is computed at run time into storage defined outside the decoder,
// so the image carries no table.
#include "xz/xz_private.h"

extern "C" void xz_crc32_init(void)
{
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t r = i;
        for (int k = 0; k < 8; ++k)
            r = (r >> 1) ^ (0xEDB88320u & (0u - (r & 1)));
        crc32_table[i] = r;
    }
}

extern "C" uint32_t xz_crc32(const uint8_t *buf, size_t size, uint32_t crc)
{
    crc = ~crc;
    for (size_t i = 0; i < size; ++i)
        crc = crc32_table[(crc ^ buf[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}
