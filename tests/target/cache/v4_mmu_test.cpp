// The ARMv4/ARMv5 MMU class: mmu_v4_on and mmu_v4_off with the flush of the
// core's row (ARM926EJ-S and ARMv5TEJ: v5tej_flush; StrongARM, ARMv4T,
// ARMv5TE: mmu_v4_flush).
#include "tests/target/cache/mmu_class_checks.h"

int test_main(void)
{
    const MmuClass mmu = {
        .rows = {6, 9, 14, 15, 16},
        .attributes = 0x1e,
        .on_sets = cr::M | cr::C | cr::W | cr::P | cr::D | cr::I | cr::RR,
        .on_clears = 0,
        .off_clears = cr::M | cr::C | cr::W,
        .dacr = 0xffffffff,
        .sets_ttbcr = false,
        .flush_has_always_steps = false,
    };
    return run_mmu_class_checks(mmu, "v4_mmu");
}
