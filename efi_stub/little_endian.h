// Little-endian loads from and stores to byte addresses of any alignment:
// firmware records such as TPM events pack their fields without padding,
// and the image is built without unaligned word accesses.
#pragma once

#include <stdint.h>

static inline uint16_t load_le16(const void *address)
{
    const uint8_t *p = (const uint8_t *)address;
    return (uint16_t)(p[0] | p[1] << 8);
}

static inline uint32_t load_le32(const void *address)
{
    const uint8_t *p = (const uint8_t *)address;
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

static inline uint64_t load_le64(const void *address)
{
    const uint8_t *p = (const uint8_t *)address;
    return (uint64_t)load_le32(p) | (uint64_t)load_le32(p + 4) << 32;
}
