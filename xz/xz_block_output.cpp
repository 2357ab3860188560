// The pass over a block's finished output: Arm BCJ decoding and the block's
// CRC-32. On Arm both run together, a word at a time, so that each byte is
// loaded once; byte by byte when the buffer is not word-aligned (word
// accesses must be aligned: the MMU may be off). Out-of-order host cores do
// better with the separate passes, whose CRC advances four chains at once.
#include "xz/xz_private.h"

namespace {

// The CRC of the four bytes of word (little-endian order) after crc: the
// word is folded into the state first, then shifted out a byte at a time.
inline uint32_t crc_word(uint32_t crc, uint32_t word)
{
    crc ^= word;
    crc = crc32_table[crc & 0xFF] ^ (crc >> 8);
    crc = crc32_table[crc & 0xFF] ^ (crc >> 8);
    crc = crc32_table[crc & 0xFF] ^ (crc >> 8);
    return crc32_table[crc & 0xFF] ^ (crc >> 8);
}

// A BL (condition "always") whose absolute target the encoder stored:
// back to the pc-relative word offset; pos is the instruction's position as
// the encoder counted it.
inline uint32_t bcj_word(uint32_t word, uint32_t pos)
{
    if ((word >> 24) != 0xEB)
        return word;
    // The pc reads 8 bytes ahead of the instruction.
    const uint32_t relative = (((word << 2) - (pos + 8)) >> 2) & 0x00FFFFFF;
    return 0xEB000000u | relative;
}

} // namespace

uint32_t xz_block_output(uint8_t *buf, size_t size, bool arm_bcj, uint32_t start_pos)
{
#if defined(__arm__)
    if (((uintptr_t)buf & 3) == 0)
        return xz_block_output_words(buf, size, arm_bcj, start_pos);
#endif
    if (arm_bcj)
        xz_bcj_arm_decode(buf, size, start_pos);
    return xz_crc32(buf, size, 0);
}

uint32_t xz_block_output_words(uint8_t *buf, size_t size, bool arm_bcj, uint32_t start_pos)
{
    uint32_t *words = reinterpret_cast<uint32_t *>(buf);
    const size_t count = size >> 2;
    uint32_t crc = 0xFFFFFFFFu;
    if (arm_bcj) {
        for (size_t i = 0; i < count; ++i) {
            uint32_t word = words[i];
            if (XZ_UNLIKELY((word >> 24) == 0xEB)) {
                word = bcj_word(word, start_pos + 4 * (uint32_t)i);
                words[i] = word;
            }
            crc = crc_word(crc, word);
        }
    } else {
        for (size_t i = 0; i < count; ++i)
            crc = crc_word(crc, words[i]);
    }
    // The last size % 4 bytes are no BCJ group.
    return xz_crc32(buf + 4 * count, size & 3, ~crc);
}
