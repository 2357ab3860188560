// What the entry harness (entry_harness.cpp) leaves for the kernel it
// expects at the end (entry_check_kernel.cpp): the case it set up and the
// values the kernel must see. Both run on QEMU's virt board (RAM from
// ENTRY_RAM_BASE, given by the machine table); the addresses below keep
// clear of the harness itself (RAM + 0x10000), the image, its BSS, stack
// and heap, and QEMU's tree.
#pragma once

#include <stdint.h>

#include "image/layout.h"

namespace entry_test {

constexpr uint32_t kMailboxAddress = ENTRY_RAM_BASE + 0x100000;
// Translation tables the harness builds for the firmware's MMU.
constexpr uint32_t kHypTableAddress = ENTRY_RAM_BASE + 0x110000;   // 4 long descriptors
constexpr uint32_t kShortTableAddress = ENTRY_RAM_BASE + 0x400000; // 4096 sections, 16 KiB
// Where the image is loaded (-device loader); the kernel_dest passed to
// uefi_reentry; the one boot_entry finds (RAM base + KERNEL_LOAD_OFFSET).
// The load address is the machine table's high placement.
constexpr uint32_t kImageLoad = ENTRY_IMAGE_LOAD;
constexpr uint32_t kReentryKernelDest = ENTRY_RAM_BASE + 0x200000 + KERNEL_LOAD_OFFSET;
constexpr uint32_t kBootKernelDest = ENTRY_RAM_BASE + KERNEL_LOAD_OFFSET;
constexpr uint32_t kBootMachineNumber = 0x00000f0e;
// enable_caches puts its table in the 16 KiB below kernel_dest: the harness
// fills that room with a pattern, so the kernel can tell whether the image
// turned the caches on itself.
constexpr uint32_t section_map_room(uint32_t kernel_dest)
{
    return (kernel_dest - TRANSLATION_TABLE_ROOM) & ~0x3fffu;
}
constexpr uint32_t kSectionMapWords = TRANSLATION_TABLE_ROOM / 4;
constexpr uint32_t kSectionMapPattern = 0x5ec7a3a9;

constexpr uint32_t kMagic = 0x4d424f58;

enum class Entry : uint32_t { uefi_reentry_mmu_on, uefi_reentry_mmu_off, boot_entry };

struct Mailbox {
    uint32_t magic;
    Entry entry;               // how the image was entered
    uint32_t hyp;              // in HYP mode
    uint32_t kernel_dest;      // where the kernel must start
    uint32_t machine_number;   // r1 the kernel must get
    uint32_t tree;             // device tree the kernel must get in r2
    uint32_t handover_vectors; // its run-time address in the image
    uint32_t cpsr;             // CPSR at the jump into the image
    uint32_t hsctlr;           // HSCTLR at that jump (HYP cases)
};

inline volatile Mailbox *mailbox()
{
    return reinterpret_cast<volatile Mailbox *>(kMailboxAddress);
}

} // namespace entry_test
