// Page memory from the firmware: the kernel's reservation and the page
// primitives the other steps allocate with. Addresses and sizes are 32
// bits; every allocation is EfiLoaderData.
#pragma once

#include <stdint.h>

#include "efi_stub/uefi.h"
#include "image/layout.h"

#define KERNEL_ALLOCATION_SIZE  0x2200000u // 34 MiB taken first
#define KERNEL_BASE_ALIGN       0x200000u
#define KERNEL_ROUND_DOWN_LIMIT 0x3000u
#define KERNEL_RESERVE_OFFSET   0x3000u    // reserve_addr - kernel_base
#define KERNEL_RESERVE_SIZE     0x2000000u // 32 MiB kept

// Reserves 32 MiB for the decoded kernel around a 2 MiB-aligned
// kernel_base: *kernel_dest = kernel_base + KERNEL_LOAD_OFFSET, the kept
// region is [*reserve_addr, *reserve_addr + *reserve_size). On failure
// nothing is allocated and the outs are untouched.
EFI_STATUS place_kernel_image(uint32_t *kernel_dest, uint32_t *reserve_addr,
                              uint32_t *reserve_size);

// Allocates round_up(size, 4 KiB) bytes at the first place in memory-map
// order, at or above min, aligned to align (at least 4 KiB; a power of
// two). Only places wholly below 4 GiB are taken. EFI_NOT_FOUND when no
// conventional region fits or the firmware refused every candidate.
EFI_STATUS allocate_lowest_pages(uint32_t size, uint32_t align, uint32_t *addr, uint32_t min);

// Whole pages covering size bytes, placed by the firmware to end at or
// below max. *addr is written only on success; AllocatePages's status.
EFI_STATUS alloc_pages_below(uint32_t size, uint32_t *addr, uint32_t max);

// Gives back the pages covering size bytes from addr; size 0 does nothing.
void free_page_span(uint32_t size, uint32_t addr);

// Moves an image to new pages: at preferred when the firmware grants it,
// else at the lowest fit (align, min). The slot receives the new address;
// the old pages are kept. Nothing in the boot calls it.
EFI_STATUS copy_image_to_new_pages(uint32_t *image_addr, uint32_t image_size, uint32_t alloc_size,
                                   uint32_t preferred, uint32_t align, uint32_t min);

// Pages covering size bytes, without overflow for sizes near 4 GiB.
static inline uint32_t pages_for_bytes(uint32_t size)
{
    return (size >> 12) + ((size & 0xfff) != 0);
}
