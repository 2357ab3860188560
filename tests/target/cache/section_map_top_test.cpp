// section_map at the top of the address space (QEMU's virt with 3 GiB:
// RAM up to 0xffffffff): windows that would reach past 4 GiB end there,
// a window base above the last MiB boundary gives no window, and code in
// the last MiB writes no entry past the table.
#include "tests/target/cache/mmu_class_checks.h"

#include "common/string.h"

namespace {

constexpr uint32_t kPoison = 0x5eed5eed;

uint32_t build_at(uint32_t kernel_dest, uintptr_t routine)
{
    const uint32_t table = ((kernel_dest & ~1u) - TRANSLATION_TABLE_ROOM) &
                           ~(TRANSLATION_TABLE_ROOM - 1u);
    for (uint32_t i = 0; i < kSectionMapEntries + 2; i++)
        reinterpret_cast<volatile uint32_t *>(table - 4)[i] = kPoison;
    expect_equal(call_build_section_map(kernel_dest, 0x0e, routine), table, "table address");
    expect_equal(reinterpret_cast<volatile uint32_t *>(table)[-1], kPoison, "word below the table");
    expect_equal(reinterpret_cast<volatile uint32_t *>(table)[kSectionMapEntries], kPoison,
                 "word above the table");
    return table;
}

void expect_entry(uint32_t table, uint32_t i, uint32_t low_bits, const char *what)
{
    expect_equal(reinterpret_cast<volatile uint32_t *>(table)[i], i << 20 | low_bits, what);
}

} // namespace

int test_main(void)
{
    const uintptr_t here = reinterpret_cast<uintptr_t>(build_section_map);
    const uint32_t code_mib = here >> 20;

    // Window base 0xf0000000: the window is exactly the top 256 MiB.
    uint32_t table = build_at(0xf0008000, here);
    check_section_map(table, code_mib, 0x0e, "window base 0xf0000000");

    // Window base 0xfff00000: one MiB of window, nothing wraps to MiB 0.
    table = build_at(0xfff08000, here);
    check_section_map(table, code_mib, 0x0e, "window base 0xfff00000");
    expect_entry(table, 4095, 0xc0e, "the last MiB in the window");
    expect_entry(table, 0, 0xc12, "MiB 0 outside the window");

    // Window base 0xfff40000: no MiB boundary at or above it, no window.
    table = build_at(0xfff48000, here);
    check_section_map(table, code_mib, 0x0e, "window base 0xfff40000");
    expect_entry(table, 0, 0xc12, "MiB 0 outside the empty window");
    expect_entry(table, 4095, 0xc12, "the last MiB outside the empty window");

    // The code in the last MiB: a copy of this program at 0xfff10000 builds
    // a table whose window lies low; entry 4095 is a code section, and the
    // entry above it does not exist.
    const uintptr_t copy = 0xfff10000;
    const uintptr_t size = reinterpret_cast<uintptr_t>(test_program_end) -
                           reinterpret_cast<uintptr_t>(image_base);
    memcpy(reinterpret_cast<void *>(copy), image_base, size);
    asm volatile(CP15_WRITE(ICIALLU)::"r"(0) : "memory"); // fresh fetches of the copy
    const uintptr_t copied_routine = copy + (here - reinterpret_cast<uintptr_t>(image_base));
    table = build_at(0x40208000, copied_routine);
    check_section_map(table, 4095, 0x0e, "code in the last MiB");
    expect_entry(table, 4095, 0xc0e, "the code's MiB");
    expect_entry(table, 0, 0xc12, "no second code section wrapped to MiB 0");
    return test_failures();
}
