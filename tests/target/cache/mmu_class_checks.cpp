#include "tests/target/cache/mmu_class_checks.h"

namespace {

constexpr uint32_t kTableBytes = TRANSLATION_TABLE_ROOM;
constexpr uint32_t kPoison = 0x5eed0000;

uint32_t table_for(uint32_t kernel_dest)
{
    return ((kernel_dest & ~1u) - kTableBytes) & ~(kTableBytes - 1);
}

volatile uint32_t *word_at(uint32_t address)
{
    return reinterpret_cast<volatile uint32_t *>(address);
}

// The table area and a word on either side, so that a write outside the
// 16 KiB or a stale entry shows.
void poison_table(uint32_t table)
{
    for (uint32_t i = 0; i < kSectionMapEntries + 2; i++)
        *word_at(table - 4 + 4 * i) = kPoison + i;
}

void check_one_placement(const MmuClass &mmu, uint32_t kernel_dest, const char *what)
{
    test_print("  enable at kernel_dest ");
    test_print_hex(kernel_dest);
    test_print(" (");
    test_print(what);
    test_print(")\n");
    const uint32_t table = table_for(kernel_dest);
    poison_table(table);

    // Every bit enable must set starts clear, every bit it must clear set.
    cp15::write_control((cp15::read_control() & ~mmu.on_sets) | mmu.on_clears);
    uint32_t ttbcr_before = 0;
    if (mmu.sets_ttbcr) {
        cp15::write_ttbcr(TTBCR_PD1 | TTBCR_PD0 | TTBCR_N_MASK);
        ttbcr_before = cp15::read_ttbcr();
    }

    run_operation(enable_caches, kernel_dest);
    const uint32_t control = cp15::read_control();
    expect_bits(control, mmu.on_sets, mmu.on_clears, "control bits after enable_caches");
    expect_equal(cp15::read_ttbr0(), table, "TTBR0 = section_map");
    expect_equal(cp15::read_dacr(), mmu.dacr, "DACR");
    if (mmu.sets_ttbcr) {
        const uint32_t ttbcr = cp15::read_ttbcr();
        expect_equal(ttbcr & (TTBCR_EAE | TTBCR_PD0 | TTBCR_N_MASK), 0,
                     "TTBCR: EAE, PD0 and N cleared");
        expect_equal(ttbcr & TTBCR_PD1, ttbcr_before & TTBCR_PD1, "TTBCR: PD1 kept");
    }
    const uint32_t code_mib = reinterpret_cast<uintptr_t>(build_section_map) >> 20;
    check_section_map(table, code_mib, mmu.attributes, what);
    expect_equal(*word_at(table - 4), kPoison, "word below section_map untouched");
    expect_equal(*word_at(table + kTableBytes), kPoison + 4097, "word above section_map untouched");

    check_clean_and_disable(kernel_dest & ~1u, mmu.off_clears);
}

} // namespace

uint32_t expected_section(uint32_t i, uint32_t table, uint32_t code_mib, uint32_t attributes)
{
    const uint32_t window_base = table & ~0x3ffffu;
    const uint32_t first = (window_base >> 20) + ((window_base & 0xfffff) != 0);
    const bool cached = (i >= first && i < first + 256) || i == code_mib || i == code_mib + 1;
    return i << 20 | (cached ? 0xc00 | attributes : 0xc12);
}

void check_section_map(uint32_t table, uint32_t code_mib, uint32_t attributes, const char *what)
{
    uint32_t wrong = 0;
    for (uint32_t i = 0; i < kSectionMapEntries; i++) {
        const uint32_t got = *word_at(table + 4 * i);
        const uint32_t expected = expected_section(i, table, code_mib, attributes);
        if (got == expected)
            continue;
        if (++wrong <= 4) {
            test_print("  section ");
            test_print_hex(i);
            test_print(": ");
            expect_equal(got, expected, what);
        }
    }
    expect_equal(wrong, 0, "section_map entries that differ");
}

int run_mmu_class_checks(const MmuClass &mmu, const char *program)
{
    if (!expect_core_row(mmu.rows, program))
        return test_failures();
    const uint32_t ram = ram_base();
    // RAM base + KERNEL_LOAD_OFFSET, as the start-up code computes it; the
    // same with caches_off_flag set (same table); and 3 MiB higher with the
    // table off a MiB boundary, so that the window starts a MiB further up
    // and leaves out the two MiB of code and the MiB above them.
    check_one_placement(mmu, ram + KERNEL_LOAD_OFFSET, "RAM base + KERNEL_LOAD_OFFSET");
    check_one_placement(mmu, ram + KERNEL_LOAD_OFFSET + kCachesOffFlag, "with caches_off_flag");
    check_one_placement(mmu, ram + 0x348000, "window apart from the code");

    check_flagged_clean_skips_work(ram + KERNEL_LOAD_OFFSET, mmu.flush_has_always_steps);
    return test_failures();
}
