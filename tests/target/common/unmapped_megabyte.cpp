#include "tests/target/common/unmapped_megabyte.h"

namespace {

constexpr uint32_t kSection = 2;                // descriptor type: 1 MiB section
constexpr uint32_t kFullAccess = 3u << 10;      // AP = 0b11
constexpr uint32_t kArmv5ShouldBeOne = 1u << 4; // XN on ARMv7, which must stay clear
constexpr uint32_t kDomain0Client = 1;
constexpr uint32_t kSctlrMmu = 1;

} // namespace

void map_all_but_one_megabyte(uint32_t *table, uint32_t hole)
{
    uint32_t midr, sctlr;
    asm volatile("mrc p15, 0, %0, c0, c0, 0" : "=r"(midr));
    const bool armv7 = ((midr >> 16) & 0xf) == 0xf;
    const uint32_t attributes = kSection | kFullAccess | (armv7 ? 0 : kArmv5ShouldBeOne);
    for (uint32_t i = 0; i < 4096; i++)
        table[i] = (i << 20) == hole ? 0 : (i << 20) | attributes;

    asm volatile("mcr p15, 0, %0, c3, c0, 0" ::"r"(kDomain0Client));
    if (armv7) // TTBCR: short descriptors, TTBR0 for every address
        asm volatile("mcr p15, 0, %0, c2, c0, 2" ::"r"(0));
    asm volatile("mcr p15, 0, %0, c2, c0, 0" ::"r"(table) : "memory");
    asm volatile("mcr p15, 0, %0, c8, c7, 0" ::"r"(0)); // invalidate the TLBs
    asm volatile("mrc p15, 0, %0, c1, c0, 0" : "=r"(sctlr));
    sctlr |= kSctlrMmu;
    asm volatile("mcr p15, 0, %0, c1, c0, 0" ::"r"(sctlr) : "memory");
}
