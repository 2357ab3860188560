// The ARMv6 row (ARM1136): mmu_v6_on, mmu_v4_off, v6_flush.
#include "tests/target/cache/mmu_class_checks.h"

int test_main(void)
{
    const MmuClass mmu = {
        .rows = {17},
        .attributes = 0x1e,
        .on_sets = cr::M | cr::C | cr::W | cr::P | cr::D | cr::I | cr::RR | cr::U,
        .on_clears = cr::A,
        .off_clears = cr::M | cr::C | cr::W,
        .dacr = 0xffffffff,
        .sets_ttbcr = false,
        .flush_has_always_steps = true,
    };
    return run_mmu_class_checks(mmu, "v6_mmu");
}
