// CRC-32 as the .xz format uses it (reflected, polynomial 0xEDB88320). The
// table is computed at run time into storage defined outside the decoder,
// so the image carries no table.
//
// A byte-at-a-time table CRC is one long dependency chain. Large buffers are
// therefore cut into four parts whose CRCs advance side by side, and the
// four results are joined afterwards with polynomial arithmetic modulo P.
#include "xz/xz_private.h"

namespace {

constexpr uint32_t kPoly = 0xEDB88320u;
// In the reflected representation bit 31 is the coefficient of x^0.
constexpr uint32_t kOne = 0x80000000u;

// a * b modulo P.
uint32_t multiply_mod_p(uint32_t a, uint32_t b)
{
    uint32_t product = 0;
    for (uint32_t m = kOne; m != 0; m >>= 1) {
        if (a & m)
            product ^= b;
        b = (b >> 1) ^ (kPoly & (0u - (b & 1)));
    }
    return product;
}

// x^(8 * bytes) modulo P: what a CRC is multiplied by when that many bytes
// follow the data it covers.
uint32_t shift_for_bytes(size_t bytes)
{
    uint32_t result = kOne;
    uint32_t power = kOne >> 8; // x^8
    for (; bytes != 0; bytes >>= 1) {
        if (bytes & 1)
            result = multiply_mod_p(result, power);
        power = multiply_mod_p(power, power);
    }
    return result;
}

inline uint32_t step(uint32_t crc, uint8_t byte)
{
    return crc32_table[(crc ^ byte) & 0xFF] ^ (crc >> 8);
}

// Below this the joining costs more than it saves.
constexpr size_t kSplitMin = 4096;

} // namespace

extern "C" void xz_crc32_init(void)
{
    for (uint32_t i = 0; i < XZ_CRC32_TABLE_ENTRIES; ++i) {
        uint32_t r = i;
        for (int k = 0; k < 8; ++k)
            r = (r >> 1) ^ (kPoly & (0u - (r & 1)));
        crc32_table[i] = r;
    }
}

extern "C" uint32_t xz_crc32(const uint8_t *buf, size_t size, uint32_t crc)
{
    if (size < kSplitMin) {
        crc = ~crc;
        for (size_t i = 0; i < size; ++i)
            crc = step(crc, buf[i]);
        return ~crc;
    }

    // Parts 1-3 start from the pre-conditioned zero state (all ones) as if
    // each were a buffer of its own; part 0 continues crc.
    const size_t part = size >> 2;
    const uint8_t *p0 = buf;
    const uint8_t *p1 = buf + part;
    const uint8_t *p2 = p1 + part;
    const uint8_t *p3 = p2 + part;
    uint32_t c0 = ~crc, c1 = 0xFFFFFFFFu, c2 = 0xFFFFFFFFu, c3 = 0xFFFFFFFFu;
    for (size_t i = 0; i < part; ++i) {
        c0 = step(c0, p0[i]);
        c1 = step(c1, p1[i]);
        c2 = step(c2, p2[i]);
        c3 = step(c3, p3[i]);
    }
    const size_t last = size - 3 * part;
    for (size_t i = part; i < last; ++i)
        c3 = step(c3, p3[i]);

    // crc(A B) = crc(A) * x^(8 |B|) + crc(B) for the conditioned CRCs.
    const uint32_t shift = shift_for_bytes(part);
    uint32_t joined = multiply_mod_p(~c0, shift) ^ ~c1;
    joined = multiply_mod_p(joined, shift) ^ ~c2;
    joined = multiply_mod_p(joined, shift_for_bytes(last)) ^ ~c3;
    return joined;
}
