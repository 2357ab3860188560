// Big-endian loads at any alignment: device trees and image fields are
// read byte by byte, since the MMU may be off and alignment checking on.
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
