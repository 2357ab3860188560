// The ARMv6 row (ARM1136): mmu_v6_on, mmu_v4_off, v6_flush.
#include "tests/target/cache/mmu_class_checks.h"

int test_main(void)
{
    // Against the CPUID row, switching off must clear W here as well, while TRE is not among the
    // bits to be cleared and no TTBCR write is expected.
    const MmuClass mmu = {
        .rows = {cache_row::armv6},
        .attributes = 0x1e,
        .on_sets = SCTLR_M | SCTLR_C | SCTLR_W | SCTLR_P | SCTLR_CP15BEN | SCTLR_I | SCTLR_RR |
                   SCTLR_U,
        .on_clears = SCTLR_A,
        .off_clears = SCTLR_M | SCTLR_C | SCTLR_W,
        .dacr = 0xffffffff,
        .sets_ttbcr = false,
        .flush_has_always_steps = true,
    };
    return run_mmu_class_checks(mmu, "v6_mmu");
}
