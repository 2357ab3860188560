// Unsigned 32-bit division by shift and subtract: ARMv4 to ARMv6 cores have
// no divide instruction, and the image carries no run-time library.
#include "common/division.h"

extern "C" uint32_t __aeabi_uidiv(uint32_t numerator, uint32_t denominator)
{
    if (denominator == 0)
        report_division_by_zero();

    // Line the divisor up under the numerator's top bit, then walk it back.
    uint32_t bit = 1;
    while (denominator < numerator && !(denominator & 0x80000000u)) {
        denominator <<= 1;
        bit <<= 1;
    }
    uint32_t quotient = 0;
    while (bit) {
        if (numerator >= denominator) {
            numerator -= denominator;
            quotient |= bit;
        }
        denominator >>= 1;
        bit >>= 1;
    }
    return quotient;
}
