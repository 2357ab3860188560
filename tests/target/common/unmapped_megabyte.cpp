/*
 * Builds a flat section map with one hole, then turns the MMU on. Domain, table base and TLB are
 * dealt with before SCTLR.M is set, because translation starts with that write.
 */
#include "tests/target/common/unmapped_megabyte.h"

#include "common/arm_registers.h"

namespace {

constexpr uint32_t kSection = 2;                // descriptor type: 1 MiB section
constexpr uint32_t kFullAccess = 3u << 10;      // AP = 0b11
constexpr uint32_t kArmv5ShouldBeOne = 1u << 4; // XN on ARMv7, which must stay clear
constexpr uint32_t kDomain0Client = 1;

} // namespace

void map_all_but_one_megabyte(uint32_t *table, uint32_t hole)
{
    uint32_t midr, sctlr;
    asm volatile(CP15_READ(MIDR) : "=r"(midr));
    const bool armv7 = (midr & MIDR_ARCH_MASK) == MIDR_ARCH_CPUID;
    const uint32_t attributes = kSection | kFullAccess | (armv7 ? 0 : kArmv5ShouldBeOne);
    // Entry i covers the megabyte at i << 20: a hole of 0x40100000 zeroes entry 0x401, which makes
    // it a fault descriptor. An unaligned hole would match no entry.
    for (uint32_t i = 0; i < 4096; i++)
        table[i] = (i << 20) == hole ? 0 : (i << 20) | attributes;

    asm volatile(CP15_WRITE(DACR)::"r"(kDomain0Client));
    if (armv7) // short descriptors, TTBR0 for every address
        asm volatile(CP15_WRITE(TTBCR)::"r"(0));
    asm volatile(CP15_WRITE(TTBR0)::"r"(table) : "memory");
    asm volatile(CP15_WRITE(TLBIALL)::"r"(0));
    asm volatile(CP15_READ(SCTLR) : "=r"(sctlr));
    sctlr |= SCTLR_M;
    asm volatile(CP15_WRITE(SCTLR)::"r"(sctlr) : "memory");
}
