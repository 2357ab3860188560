// The CPUID row on a core without a VMSA (Cortex-R5): enable turns the
// caches on, writes no table and leaves M clear.
#include "tests/target/cache/cache_test.h"

int test_main(void)
{
    static const cache_row::Row rows[] = {cache_row::cpuid, cache_row::none};
    if (!expect_core_row(rows, "v7_no_vmsa"))
        return test_failures();
    expect_equal(cp15::read_id_mmfr0() & ID_MMFR0_VMSA_MASK, 0, "the core has no VMSA");

    const uint32_t kernel_dest = ram_base() + KERNEL_LOAD_OFFSET;
    volatile uint32_t *table = reinterpret_cast<volatile uint32_t *>(kernel_dest -
                                                                     TRANSLATION_TABLE_ROOM);
    // Each word gets a value of its own, word 5 for instance 0x5eed0005, so a constant written
    // over the area shows up in the count below.
    for (uint32_t i = 0; i < kSectionMapEntries; i++)
        table[i] = 0x5eed0000 + i;

    const uint32_t sets = SCTLR_C | SCTLR_W | SCTLR_P | SCTLR_CP15BEN | SCTLR_I | SCTLR_RR |
                          SCTLR_U;
    const uint32_t clears = SCTLR_M | SCTLR_A | SCTLR_TRE;
    // Start from the opposite of the expected result: the bits to be set are clear, and A and TRE
    // are raised so that clearing them can be seen. M is not raised, as on this core it would
    // switch on the memory protection unit.
    cp15::write_control((cp15::read_control() & ~sets) | SCTLR_A | SCTLR_TRE);
    run_operation(enable_caches, kernel_dest);
    expect_bits(cp15::read_control(), sets, clears, "control bits after enable_caches");
    // Changed words are counted first, so an overwritten table gives one failure and not
    // thousands.
    uint32_t touched = 0;
    for (uint32_t i = 0; i < kSectionMapEntries; i++)
        touched += table[i] != 0x5eed0000 + i;
    expect_equal(touched, 0, "words of the table area written");

    check_clean_and_disable(kernel_dest, SCTLR_M | SCTLR_C);

    // CP15BEN was just expected to be set, so it has to be cleared for the next check to prove
    // anything.
    cp15::write_control(cp15::read_control() & ~SCTLR_CP15BEN);
    run_operation(clean_caches_range, kernel_dest + kCachesOffFlag, 0, 0x100);
    expect_bits(cp15::read_control(), SCTLR_CP15BEN, 0, "CP15BEN after a flagged clean");
    check_flagged_clean_skips_work(kernel_dest, true);
    return test_failures();
}
