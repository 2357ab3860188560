// The protection-unit classes: ARM940T-style (QEMU's ARM946 takes that
// row) and ARM740T-style (the ARM946 model reporting an ARM740T ID).
// Region 7 over 4 GiB, cacheable, bufferable, full access.
#include "tests/target/cache/cache_test.h"

int test_main(void)
{
    static const cache_row::Row rows[] = {cache_row::arm940t, cache_row::arm740t, cache_row::none};
    if (!expect_core_row(rows, "mpu"))
        return test_failures();
    const bool v3 = row_for_midr(cp15::read_midr()) == cache_row::arm740t;

    const uint32_t kernel_dest = ram_base() + KERNEL_LOAD_OFFSET;
    const uint32_t sets = v3 ? SCTLR_M | SCTLR_C | SCTLR_W
                             : SCTLR_M | SCTLR_C | SCTLR_W | SCTLR_CP15BEN | SCTLR_I;
    const uint32_t before = cp15::read_control() & ~sets;
    cp15::write_control(before);
    run_operation(enable_caches, kernel_dest);
    uint32_t expected = sets;
    if (!(cp15::read_control() & SCTLR_M)) {
        // QEMU's ARM946 has no enable for its protection unit: M is
        // write-ignored there. Accept a clear M only where a direct write
        // does not stick either.
        cp15::write_control(cp15::read_control() | SCTLR_M);
        if (!(cp15::read_control() & SCTLR_M)) {
            test_print("  note: this core model ignores the M bit\n");
            expected &= ~SCTLR_M;
        }
    }
    const uint32_t control = cp15::read_control();
    expect_bits(control, expected, 0, "control bits after enable_caches");
    expect_equal(control & ~(sets | SCTLR_M), before & ~SCTLR_M, "enable_caches sets no other bit");
    expect_equal(cp15::read_region7(), 0x3f, "region 7: base 0, 4 GiB, enabled");
    expect_equal(cp15::read_data_cacheable(), 0x80, "data cacheable bits");
    expect_equal(cp15::read_bufferable(), 0x80, "bufferable bits");
    expect_equal(cp15::read_data_access(), 0xc000, "data access permissions");
    if (!v3) {
        expect_equal(cp15::read_insn_cacheable(), 0x80, "instruction cacheable bits");
        expect_equal(cp15::read_insn_access(), 0xc000, "instruction access permissions");
    }

    check_clean_and_disable(kernel_dest, SCTLR_M | SCTLR_C | SCTLR_W);
    check_flagged_clean_skips_work(kernel_dest, false);
    return test_failures();
}
