/*
 * Compares __aeabi_uidiv with the host's own division on boundary values and on seeded random
 * pairs, and turns the zero-divisor halt into an exception that the last test catches.
 */
#include "common/division.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <stdexcept>

namespace {
struct DivisionByZero : std::runtime_error {
    DivisionByZero() : std::runtime_error("division by zero") {}
};
} // namespace

// In the image this is the fatal halt; here it must be seen to be reached.
extern "C" [[noreturn]] void report_division_by_zero(void)
{
    throw DivisionByZero();
}

namespace {

TEST(UnsignedDivision, MatchesHardwareDivision)
{
    const uint32_t edges[] = {0,          1,          2,          3,          7,         10,
                              0x7fffffff, 0x80000000, 0x80000001, 0xfffffffe, 0xffffffff};
    for (uint32_t n : edges)
        for (uint32_t d : edges)
            if (d)
                ASSERT_EQ(__aeabi_uidiv(n, d), n / d) << n << " / " << d;

    std::mt19937 random(12345);
    for (int i = 0; i < 100000; i++) {
        // The shift by 0 to 31 varies the divisor's bit length, so large quotients occur as well
        // as 0 and 1. It can also leave 0, which the check below skips.
        uint32_t n = random(), d = random() >> (random() % 32);
        if (d)
            ASSERT_EQ(__aeabi_uidiv(n, d), n / d) << n << " / " << d;
    }
}

TEST(UnsignedDivision, ZeroDivisorReachesTheHalt)
{
    EXPECT_THROW(__aeabi_uidiv(1, 0), DivisionByZero);
    EXPECT_THROW(__aeabi_uidiv(0, 0), DivisionByZero);
}

} // namespace
