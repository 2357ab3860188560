// What the re-entry harness (reentry_setup.cpp) leaves for the kernel it
// expects at the end (reentry_kernel.cpp): the case it set up and the
// values the kernel must see. Both run on QEMU's virt board (RAM from
// 0x40000000); the addresses below keep clear of the harness itself
// (RAM + 0x10000), the image, its BSS, stack and heap, and QEMU's tree.
#pragma once

#include <stdint.h>

namespace reentry {

constexpr uint32_t kMailboxAddress = 0x40100000;
// Translation tables the harness builds for the firmware's MMU.
constexpr uint32_t kHypTableAddress = 0x40110000;    // 4 long descriptors
constexpr uint32_t kShortTableAddress = 0x40400000;  // 4096 sections, 16 KiB
// Where the image is loaded (-device loader) and where the kernel goes.
constexpr uint32_t kImageLoad = 0x42000000;
constexpr uint32_t kKernelDest = 0x40208000;
// enable_caches puts its table in the 16 KiB below kernel_dest: the harness
// fills that room with a pattern, so the kernel can tell whether the image
// turned the caches on itself (caches_off_flag was set).
constexpr uint32_t kSectionMapStart = (kKernelDest - 0x4000) & ~0x3fffu;
constexpr uint32_t kSectionMapWords = 0x4000 / 4;
constexpr uint32_t kSectionMapPattern = 0x5ec7a3a9;

constexpr uint32_t kMagic = 0x4d424f58;

struct Mailbox {
    uint32_t magic;
    uint32_t hyp;               // entered uefi_reentry in HYP mode
    uint32_t mmu_on;            // with the MMU of that mode on
    uint32_t tree;              // device tree passed in r1
    uint32_t handover_vectors;  // its run-time address in the image
    uint32_t cpsr;              // CPSR at the jump into uefi_reentry
    uint32_t hsctlr;            // HSCTLR at that jump (HYP cases)
};

inline volatile Mailbox *mailbox()
{
    return reinterpret_cast<volatile Mailbox *>(kMailboxAddress);
}

} // namespace reentry
