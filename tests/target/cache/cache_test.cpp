#include "tests/target/cache/cache_test.h"

namespace {

constexpr uint32_t kModeAndMasks = 0x1ff;
constexpr uint32_t kSpsrDuringCall = 0x6000001f; // flags and SYS mode: any value

uint32_t pattern_buffer[512];

} // namespace

uint32_t ram_base()
{
    return reinterpret_cast<uintptr_t>(image_base) - 0x10000;
}

cache_row::Row row_for_midr(uint32_t midr)
{
    const uint32_t row = row_address_for_midr(midr);
    return cache_row::Row(
        (row - reinterpret_cast<uintptr_t>(cpu_cache_ops_table)) / CPU_CACHE_ROW_SIZE + 1);
}

bool expect_core_row(const cache_row::Row *rows, const char *program)
{
    const uint32_t midr = cp15::read_midr();
    const cache_row::Row row = row_for_midr(midr);
    for (const cache_row::Row *r = rows; *r != cache_row::none; r++)
        if (*r == row)
            return true;
    test_print("FAIL: this core (MIDR ");
    test_print_hex(midr);
    test_print(") is not of the class of ");
    test_print(program);
    test_print("\n");
    expect_equal(row, rows[0], "row of the running core");
    return false;
}

void expect_bits(uint32_t value, uint32_t set, uint32_t clear, const char *what)
{
    if ((value & set) == set && (value & clear) == 0)
        return;
    expect_equal(value & (set | clear), set, what);
}

CacheCall run_operation(void (*operation)(void), uint32_t kernel_dest, uint32_t start, uint32_t end)
{
    CacheCall call = {};
    call.kernel_dest = kernel_dest;
    call.start = start;
    call.end = end;
    call.spsr_in = kSpsrDuringCall;
    cache_call(&call, operation);
    expect_equal(call.regs[4], kernel_dest, "r4 (kernel_dest and flag) kept");
    expect_equal(call.regs[7], kMarker | 7, "r7 (machine number) kept");
    expect_equal(call.regs[8], reinterpret_cast<uintptr_t>(&call), "r8 (boot data) kept");
    expect_equal(call.sp_after, call.sp_before, "sp kept");
    expect_equal(call.cpsr_after & kModeAndMasks, call.cpsr_before & kModeAndMasks,
                 "mode and masks kept");
    expect_equal(call.spsr_after, kSpsrDuringCall, "SPSR kept");
    if (operation != enable_caches)
        expect_equal(call.regs[6], kMarker | 6, "r6 (relocation offset) kept");
    return call;
}

void check_clean_and_disable(uint32_t kernel_dest, uint32_t off_clears)
{
    const uint32_t words = sizeof pattern_buffer / sizeof pattern_buffer[0];
    for (uint32_t i = 0; i < words; i++)
        pattern_buffer[i] = 0x9e3779b9u * (i + 1);
    const uint32_t start = reinterpret_cast<uintptr_t>(pattern_buffer);
    run_operation(clean_caches_range, kernel_dest, start, start + sizeof pattern_buffer);
    const uint32_t on = cp15::read_control();
    run_operation(disable_caches, kernel_dest);
    const uint32_t off = cp15::read_control();
    expect_bits(off, 0, off_clears, "control bits disable_caches clears");
    expect_equal(off & SCTLR_I, on & SCTLR_I, "instruction cache left as it was");
    expect_equal(off | off_clears, on | off_clears, "disable_caches changes no other bit");
    uint32_t bad = 0;
    for (uint32_t i = 0; i < words; i++)
        bad += pattern_buffer[i] != 0x9e3779b9u * (i + 1);
    expect_equal(bad, 0, "words written with caches on that read back wrong");
}

void check_flagged_clean_skips_work(uint32_t kernel_dest, bool has_always_steps)
{
    const uint32_t start = reinterpret_cast<uintptr_t>(pattern_buffer);
    const CacheCall call = run_operation(clean_caches_range, kernel_dest | kCachesOffFlag, start,
                                         start + 64);
    const uint32_t *row = reinterpret_cast<const uint32_t *>(
        row_address_for_midr(cp15::read_midr()));
    expect_equal(call.regs[0], start, "flagged clean: r0 untouched");
    expect_equal(call.regs[1], start + 64, "flagged clean: r1 untouched");
    expect_equal(call.regs[3], row[1], "flagged clean: r3 untouched (the row's id mask)");
    expect_equal(call.regs[5], kMarker | 5, "flagged clean: r5 untouched");
    if (!has_always_steps)
        expect_equal(call.regs[2], call.return_address, "flagged clean: r2 untouched");
}
