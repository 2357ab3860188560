// The device-tree library runs before any fix-up, at whatever address the
// program was loaded: its stack-guard slot must point at the guard here,
// and the RAM-base detection must read QEMU's tree through it.
#include "decompressor/library_got.h"
#include "decompressor/memory_base.h"
#include "tests/target/common/target_test.h"

extern "C" {
extern uintptr_t library_got_start[], library_got_end[];
extern uintptr_t __stack_chk_guard;
}

// The program stands in for the image's fatal halt.
extern "C" [[noreturn]] void report_stack_corruption(void)
{
    test_print("stack guard tripped\n");
    test_exit(2);
}

int test_main(void)
{
    const uintptr_t guard = reinterpret_cast<uintptr_t>(&__stack_chk_guard);
    expect_true(library_got_end > library_got_start, "the library uses a GOT slot");
    for (int round = 0; round < 2; round++) {
        rebase_library_got();
        for (uintptr_t *slot = library_got_start; slot < library_got_end; slot++)
            expect_equal(*slot, guard, "GOT slot points at the running guard");
    }
    // virt: RAM at 0x40000000; a guess outside it takes the tree's base.
    const void *tree = reinterpret_cast<const void *>(entry_registers[2]);
    expect_equal(memory_base_from_tree(0x48000000, tree), 0x40000000, "RAM base from QEMU's tree");
    expect_equal(memory_base_from_tree(0x40000000, tree), 0x40000000, "guess inside RAM");
    return test_failures();
}
