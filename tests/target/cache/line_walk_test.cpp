// v7_flush's by-line walk with the line size this core reports: the walk
// (the same macro v7_flush expands) records its line addresses, and the
// real clean_caches_range runs on the same ranges and returns; run under
// cache_op_trace.py, the lines it cleans are checked against each range.
#include "tests/target/cache/cache_test.h"

namespace {

struct RangeCase {
    const char *what;
    uint32_t start, end;
    uint32_t first; // first line cleaned
    uint32_t lines; // lines cleaned, consecutive from first
};

constexpr uint32_t kCapacity = 64;
uint32_t recorded[kCapacity];

void check_range(const RangeCase &c, uint32_t line)
{
    const uint32_t count = record_line_walk(c.start, c.end, line, recorded, kCapacity);
    if (count != c.lines) {
        test_print(c.what);
        test_print("\n");
        expect_equal(count, c.lines, "lines cleaned");
        return;
    }
    for (uint32_t i = 0; i < count; i++)
        if (recorded[i] != c.first + i * line) {
            test_print(c.what);
            test_print("\n");
            expect_equal(recorded[i], c.first + i * line, "line address");
            return;
        }
    run_operation(clean_caches_range, ram_base() + KERNEL_LOAD_OFFSET, c.start, c.end);
}

} // namespace

int test_main(void)
{
    static const cache_row::Row rows[] = {cache_row::cpuid, cache_row::none};
    if (!expect_core_row(rows, "line_walk"))
        return test_failures();
    const uint32_t log2_line = ((cp15::read_ctr() & CTR_DMINLINE_MASK) >> CTR_DMINLINE_SHIFT) + 2;
    const uint32_t line = 1u << log2_line;
    test_print("  data-cache line: ");
    test_print_hex(line);
    test_print("\n");
    expect_true(line >= 16 && line <= 128, "a plausible line size");

    const uint32_t b = 0x40001000;  // any line boundary
    const uint32_t top = 0u - line; // the top line of the address space
    const RangeCase cases[] = {
        {"one byte, 5 bytes past a boundary", b + 5, b + 6, b, 1},
        {"empty, on a boundary", b, b, 0, 0},
        {"empty, off a boundary", b + 5, b + 5, 0, 0},
        {"empty at 0", 0, 0, 0, 0},
        {"65 bytes from a boundary", b, b + 65, b, (64u >> log2_line) + 1},
        {"one whole line", b, b + line, b, 1},
        {"one line and one byte, both ends off", b + line - 1, b + line + 1, b, 2},
        {"across 0x80000000", 0x80000000 - 3 * line + 7, 0x80000000 + 2 * line - 9,
         0x80000000 - 3 * line, 5},
        {"ending in the top line", top - line, 0xffffffff, top - line, 2},
        {"up to the end of the address space", top - 2 * line + 1, 0, top - 2 * line, 3},
        {"the top byte alone", 0xffffffff, 0, top, 1},
        {"end below start", b + 2 * line, b, 0, 0},
    };
    for (const RangeCase &c : cases)
        check_range(c, line);
    return test_failures();
}
