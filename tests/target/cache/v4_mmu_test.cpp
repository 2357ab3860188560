// The ARMv4/ARMv5 MMU class: mmu_v4_on (mmu_fa526_on on the FA526) and
// mmu_v4_off with the flush of the core's row (v5tej_flush, mmu_v4_flush,
// fa526_flush, or none on the ARM720T).
#include "tests/target/cache/mmu_class_checks.h"

extern "C" void mmu_v4_flush(void);

namespace {

bool row_uses_mmu_v4_flush(cache_row::Row row)
{
    using namespace cache_row;
    return row == sa110 || row == sa1110 || row == marvell_69x || row == armv4t || row == armv5te;
}

// mmu_v4_flush reads one word per line over twice the data-cache size
// from its own code rounded down to 64 bytes; its loop leaves the line in
// r3 and the end of the reads in r10.
void check_eviction_window()
{
    const uint32_t ctr = cp15::read_ctr();
    uint32_t size = 0x10000, line = 32;
    if (ctr != cp15::read_midr()) {
        size = 0x400u << ((ctr & CTR_DSIZE_MASK) >> CTR_DSIZE_SHIFT);
        if (ctr & CTR_DSIZE_M)
            size += size / 2;
        line = 8u << ((ctr & CTR_DLEN_MASK) >> CTR_DLEN_SHIFT);
    }
    test_print("  eviction window: ");
    test_print_hex(size);
    test_print(" bytes in steps of ");
    test_print_hex(line);
    test_print("\n");
    const uint32_t base = reinterpret_cast<uintptr_t>(mmu_v4_flush) & ~63u;
    const CacheCall call = run_operation(clean_caches_range, ram_base() + KERNEL_LOAD_OFFSET, 0, 0);
    expect_equal(call.regs[3], line, "eviction step");
    expect_equal(call.regs[10] - base, size, "bytes read by the eviction");
}

} // namespace

int test_main(void)
{
    MmuClass mmu = {
        .rows = {cache_row::arm720t, cache_row::arm926ejs, cache_row::sa110, cache_row::sa1110,
                 cache_row::marvell_69x, cache_row::marvell_8xx, cache_row::marvell_v5te,
                 cache_row::fa526, cache_row::armv4t, cache_row::armv5te, cache_row::armv5tej},
        .attributes = 0x1e,
        .on_sets = SCTLR_M | SCTLR_C | SCTLR_W | SCTLR_P | SCTLR_CP15BEN | SCTLR_I | SCTLR_RR,
        .on_clears = 0,
        .off_clears = SCTLR_M | SCTLR_C | SCTLR_W,
        .dacr = 0xffffffff,
        .sets_ttbcr = false,
        .flush_has_always_steps = false,
    };
    const cache_row::Row row = row_for_midr(cp15::read_midr());
    if (row == cache_row::fa526) // mmu_fa526_on sets only I of the optional bits
        mmu.on_sets = SCTLR_M | SCTLR_C | SCTLR_W | SCTLR_I;
    run_mmu_class_checks(mmu, "v4_mmu");
    if (row_uses_mmu_v4_flush(row))
        check_eviction_window();
    return test_failures();
}
