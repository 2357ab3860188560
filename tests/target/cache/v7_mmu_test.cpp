// The CPUID row on cores with a VMSA (Cortex-A, ARM1176, ARM11 MPCore):
// mmu_v7_on, mmu_v7_off, v7_flush.
#include "tests/target/cache/mmu_class_checks.h"

namespace {

// With caches_off_flag set v7_flush still sets CP15BEN. (On the ARMv6
// cores of the row, with no ISB instruction, this takes the CP15 barrier.)
void check_flagged_clean_sets_cp15ben()
{
    cp15::write_control(cp15::read_control() & ~SCTLR_CP15BEN);
    run_operation(clean_caches_range, ram_base() + KERNEL_LOAD_OFFSET + kCachesOffFlag, 0, 0x100);
    expect_bits(cp15::read_control(), SCTLR_CP15BEN, 0, "CP15BEN after a flagged clean");
}

} // namespace

int test_main(void)
{
    expect_true((cp15::read_id_mmfr0() & ID_MMFR0_VMSA_MASK) != 0, "the core has a VMSA");
    const MmuClass mmu = {
        .rows = {cache_row::cpuid},
        .attributes = 0x0e,
        .on_sets = SCTLR_M | SCTLR_C | SCTLR_W | SCTLR_P | SCTLR_CP15BEN | SCTLR_I | SCTLR_RR |
                   SCTLR_U,
        .on_clears = SCTLR_A | SCTLR_TRE,
        .off_clears = SCTLR_M | SCTLR_C,
        .dacr = 0xfffffffd,
        .sets_ttbcr = true,
        .flush_has_always_steps = true,
    };
    run_mmu_class_checks(mmu, "v7_mmu");
    check_flagged_clean_sets_cp15ben();
    return test_failures();
}
