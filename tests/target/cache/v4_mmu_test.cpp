// The ARMv4/ARMv5 MMU class: mmu_v4_on (mmu_fa526_on on the FA526) and
// mmu_v4_off with the flush of the core's row (v5tej_flush, mmu_v4_flush,
// fa526_flush, or none on the ARM720T).
#include "tests/target/cache/mmu_class_checks.h"

extern "C" void mmu_v4_flush(void);

namespace {

bool row_uses_mmu_v4_flush(uint32_t row)
{
    return row == 8 || row == 9 || row == 10 || row == 14 || row == 15;
}

// mmu_v4_flush reads one word per line over twice the data-cache size
// from its own code rounded down to 64 bytes; its loop leaves the line in
// r3 and the end of the reads in r10.
void check_eviction_window()
{
    const uint32_t ctr = cp15::read_ctr();
    uint32_t size = 0x10000, line = 32;
    if (ctr != cp15::read_midr()) {
        size = 0x400u << ((ctr >> 18) & 7);
        if (ctr & (1u << 14))
            size += size / 2;
        line = 8u << ((ctr >> 12) & 3);
    }
    test_print("  eviction window: ");
    test_print_hex(size);
    test_print(" bytes in steps of ");
    test_print_hex(line);
    test_print("\n");
    const uint32_t base = reinterpret_cast<uintptr_t>(mmu_v4_flush) & ~63u;
    const CacheCall call = run_operation(clean_caches_range, ram_base() + 0x8000, 0, 0);
    expect_equal(call.regs[3], line, "eviction step");
    expect_equal(call.regs[10] - base, size, "bytes read by the eviction");
}

} // namespace

int test_main(void)
{
    MmuClass mmu = {
        .rows = {3, 6, 8, 9, 10, 11},
        .attributes = 0x1e,
        .on_sets = cr::M | cr::C | cr::W | cr::P | cr::D | cr::I | cr::RR,
        .on_clears = 0,
        .off_clears = cr::M | cr::C | cr::W,
        .dacr = 0xffffffff,
        .sets_ttbcr = false,
        .flush_has_always_steps = false,
    };
    static const uint32_t more_rows[] = {12, 13, 14, 15, 16, 0};
    const uint32_t row = row_for_midr(cp15::read_midr());
    for (const uint32_t *r = more_rows; *r; r++)
        if (row == *r)
            mmu.rows[0] = row;
    if (row == 13)   // mmu_fa526_on sets only I of the optional bits
        mmu.on_sets = cr::M | cr::C | cr::W | cr::I;
    run_mmu_class_checks(mmu, "v4_mmu");
    if (row_uses_mmu_v4_flush(row))
        check_eviction_window();
    return test_failures();
}
