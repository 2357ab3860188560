// Rows whose routines are all empty (cores before ARM7, the ARM7 family,
// and every processor no other row covers, e.g. an ARMv5T core): the three
// operations return at once and change nothing.
#include "tests/target/cache/cache_test.h"

namespace {

void check_nothing_changed(void (*operation)(void), const char *what)
{
    const uint32_t control = cp15::read_control();
    const uint32_t start = 0x1000, end = 0x2000;
    const CacheCall call = run_operation(operation, ram_base() + KERNEL_LOAD_OFFSET, start, end);
    expect_equal(cp15::read_control(), control, what);
    expect_equal(call.regs[0], start, "r0 untouched");
    expect_equal(call.regs[1], end, "r1 untouched");
    expect_equal(call.regs[2], call.return_address, "r2: only the dispatcher's return address");
    expect_equal(call.regs[5], kMarker | 5, "r5 untouched");
    expect_equal(call.regs[6], kMarker | 6, "r6 untouched");
}

} // namespace

int test_main(void)
{
    static const cache_row::Row rows[] = {cache_row::catch_all, cache_row::pre_arm7,
                                          cache_row::arm7_no_thumb, cache_row::arm7_family,
                                          cache_row::none};
    if (!expect_core_row(rows, "catch_all"))
        return test_failures();
    const uint32_t kernel_dest = ram_base() + KERNEL_LOAD_OFFSET;
    volatile uint32_t *table = reinterpret_cast<volatile uint32_t *>(kernel_dest -
                                                                     TRANSLATION_TABLE_ROOM);
    for (uint32_t i = 0; i < kSectionMapEntries; i++)
        table[i] = 0x5eed0000 + i;
    cp15::write_dacr(0x55555555);
    cp15::write_ttbr0(0x12340000);

    check_nothing_changed(enable_caches, "control register after enable_caches");
    check_nothing_changed(clean_caches_range, "control register after clean_caches_range");
    check_nothing_changed(disable_caches, "control register after disable_caches");
    expect_equal(cp15::read_dacr(), 0x55555555, "DACR unchanged");
    expect_equal(cp15::read_ttbr0(), 0x12340000, "TTBR0 unchanged");
    uint32_t touched = 0;
    for (uint32_t i = 0; i < kSectionMapEntries; i++)
        touched += table[i] != 0x5eed0000 + i;
    expect_equal(touched, 0, "words of the table area written");
    return test_failures();
}
