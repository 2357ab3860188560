// Arm BCJ decoding: the encoder turned the 24-bit word offsets of BL
// instructions (condition "always", byte 3 == 0xEB) into absolute targets
// so that calls to the same function compress alike; this undoes it.
#include "xz/xz_private.h"

void xz_bcj_arm_decode(uint8_t *buf, size_t size, uint32_t start_pos)
{
    if (size < 4)
        return;
    const size_t last = size - 4;
    for (size_t i = 0; i <= last; i += 4) {
        if (buf[i + 3] != 0xEB)
            continue;
        const uint32_t absolute =
            ((uint32_t)buf[i] | ((uint32_t)buf[i + 1] << 8) | ((uint32_t)buf[i + 2] << 16)) << 2;
        // The pc reads 8 bytes ahead of the instruction.
        const uint32_t relative = (absolute - (start_pos + (uint32_t)i + 8)) >> 2;
        buf[i] = (uint8_t)relative;
        buf[i + 1] = (uint8_t)(relative >> 8);
        buf[i + 2] = (uint8_t)(relative >> 16);
    }
}
