// Loads and stores of big- and little-endian values at any alignment.
// Device trees, image fields and firmware records (TPM events pack their
// fields without padding) are read byte by byte: the MMU may be off,
// alignment checking on, and the image is built without unaligned word
// accesses.
#pragma once

#include <stdint.h>

static inline uint32_t load_be32(const void *in)
{
    const uint8_t *b = (const uint8_t *)in;
    return (uint32_t)b[0] << 24 | (uint32_t)b[1] << 16 | (uint32_t)b[2] << 8 | b[3];
}

static inline uint64_t load_be64(const void *in)
{
    return (uint64_t)load_be32(in) << 32 | load_be32((const uint8_t *)in + 4);
}

static inline void store_be32(uint8_t *out, uint32_t value)
{
    for (int i = 3; i >= 0; i--, value >>= 8)
        out[i] = (uint8_t)value;
}

static inline void store_be64(uint8_t *out, uint64_t value)
{
    store_be32(out, (uint32_t)(value >> 32));
    store_be32(out + 4, (uint32_t)value);
}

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

static inline void store_le32(uint8_t *out, uint32_t value)
{
    for (int i = 0; i < 4; i++, value >>= 8)
        out[i] = (uint8_t)value;
}
