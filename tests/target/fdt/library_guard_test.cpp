// The device-tree library runs before any fix-up, at whatever address the
// program was loaded: its stack-guard slot must point at the guard here,
// and the RAM-base detection must read QEMU's tree through it. The
// structure check reads a tree at any alignment without one unaligned
// access, checked with alignment faults on.
#include "common/byte_order.h"
#include "common/device_tree_check.h"
#include "common/string.h"
#include "decompressor/library_got.h"
#include "decompressor/memory_base.h"
#include "tests/target/common/fault_report.h"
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

namespace {

// Free RAM on virt (128 MiB at 0x40000000, QEMU's tree at 0x44000000).
uint8_t *const scratch = reinterpret_cast<uint8_t *>(0x45000000);

void check_tree_copies(const uint8_t *tree)
{
    const uint32_t size = load_be32(tree + 4);
    install_fault_report();
    enable_alignment_faults();
    for (uint32_t skew = 0; skew < 4; skew++) {
        memcpy(scratch + skew, tree, size);
        expect_equal(uint32_t(check_device_tree(scratch + skew)), uint32_t(tree_fault::none),
                     "QEMU's tree passes at any alignment");
    }

    // The first root property gets length -12: the guess, in bounded time.
    memcpy(scratch, tree, size);
    uint8_t *length = scratch + load_be32(scratch + 8) + 8 + 4;
    for (int i = 0; i < 4; i++)
        length[i] = uint8_t(0xfffffff4u >> (24 - 8 * i));
    expect_equal(memory_base_from_tree(0x48000000, scratch), 0x48000000,
                 "negative length: the guess");
}

} // namespace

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
    check_tree_copies(static_cast<const uint8_t *>(tree));
    return test_failures();
}
