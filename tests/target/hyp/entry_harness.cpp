// The entry harness: plays the boot loader, or the EFI stub's last step.
// Entered by QEMU with its device tree in r2, in HYP mode
// (virtualization=on) or SVC mode, it leaves HYP registers the image's own
// stub would reset, turns the MMU of that mode on when its case asks,
// records what the kernel must then see and jumps into the image: at
// uefi_reentry with r0 = kernel_dest, r1 = tree, r2 = tree size, or at its
// first byte with r0 = 0, r1 = a machine number, r2 = tree.

#include "tests/target/hyp/entry_harness.h"

#include "common/byte_order.h"
#include "entry_image_symbols.h"
#include "tests/target/common/target_test.h"
#include "tests/target/hyp/sysregs.h"

extern "C" {
void hyp_mmu_on(uint32_t table);
void svc_mmu_on(uint32_t table);
void unmask_exceptions(void);
[[noreturn]] void jump_to_image(uint32_t r0, uint32_t r1, uint32_t r2, uint32_t entry);
}

namespace {

using namespace entry_test;

constexpr uint32_t kImageMagic = 0x016f2818;

uint32_t read_be32(uint32_t address)
{
    return load_be32(reinterpret_cast<const void *>(address));
}

// 4 GiB identity map in 1 GiB blocks: RAM (the second GiB) normal memory,
// the rest device memory, never executable.
void build_hyp_table()
{
    auto *t = reinterpret_cast<volatile uint32_t *>(kHypTableAddress);
    for (uint32_t i = 0; i < 4; i++) {
        const uint32_t base = i << 30;
        const bool ram = i == 1;
        // AF, AP = read/write, attribute index, block; normal inner shareable.
        t[2 * i] = base | 1u << 10 | 1u << 6 | (ram ? 3u << 8 : 1u << 2) | 1;
        t[2 * i + 1] = ram ? 0 : 1u << 22; // XN
    }
}

// 4 GiB identity map in 1 MiB sections with the same split.
void build_short_table()
{
    auto *t = reinterpret_cast<volatile uint32_t *>(kShortTableAddress);
    for (uint32_t i = 0; i < 4096; i++) {
        const bool ram = i >= 0x400 && i < 0x800;
        // AP = 11, TEX/C/B: write-back normal, or shareable device with XN.
        t[i] = i << 20 | (ram ? 0x1c0e : 0x0c16);
    }
}

void fill_section_map_room(uint32_t kernel_dest)
{
    auto *room = reinterpret_cast<volatile uint32_t *>(section_map_room(kernel_dest));
    for (uint32_t i = 0; i < kSectionMapWords; i++)
        room[i] = kSectionMapPattern;
}

} // namespace

int run_entry_case(Entry entry)
{
    const bool hyp = (entry_registers[3] & PSR_MODE_MASK) == PSR_MODE_HYP;
    const bool reentry = entry != Entry::boot_entry;
    const bool mmu_on = entry == Entry::uefi_reentry_mmu_on;
    const uint32_t tree = entry_registers[2];
    expect_equal(read_be32(tree), 0xd00dfeed, "QEMU's device tree in r2");
    expect_equal(*reinterpret_cast<const volatile uint32_t *>(kImageLoad + 0x24), kImageMagic,
                 "image loaded at its place");
    if (test_failures())
        return test_failures();

    const uint32_t kernel_dest = reentry ? kReentryKernelDest : kBootKernelDest;
    fill_section_map_room(kernel_dest);
    volatile Mailbox *mb = mailbox();
    mb->entry = entry;
    mb->hyp = hyp;
    mb->kernel_dest = kernel_dest;
    mb->machine_number = reentry ? 0xffffffff : kBootMachineNumber;
    mb->tree = tree;
    mb->handover_vectors = kImageLoad + IMAGE_HANDOVER_VECTORS;
    test_print(hyp ? "harness: HYP mode, " : "harness: SVC mode, ");
    test_print(!reentry ? "boot entry\n" : mmu_on ? "re-entry, MMU on\n" : "re-entry, MMU off\n");

    // The masks are the image's to set (boot entry, drop from HYP) or to
    // keep (re-entry): start with none.
    unmask_exceptions();
    if (hyp) {
        // Values the stub would clear, so the kernel can tell whether it ran.
        write_hcr(HCR_TSC);
        write_hvbar(0);
        if (mmu_on) {
            build_hyp_table();
            hyp_mmu_on(kHypTableAddress);
        } else {
            write_hsctlr(read_hsctlr() | HSCTLR_I);
        }
        mb->hsctlr = read_hsctlr();
    } else {
        if (mmu_on) {
            build_short_table();
            svc_mmu_on(kShortTableAddress);
        }
        mb->hsctlr = 0;
    }
    mb->cpsr = read_cpsr();
    mb->magic = kMagic;
    if (reentry)
        jump_to_image(kernel_dest, tree, read_be32(tree + 4), kImageLoad + IMAGE_UEFI_REENTRY);
    jump_to_image(0, kBootMachineNumber, tree, kImageLoad);
}
