/*
 * Claims page memory from the firmware within 32-bit addresses. The search takes a fresh memory
 * map, tries the first aligned spot of each free region that is large enough and lets
 * AllocatePages have the last word. Kernel placement builds on it, taking more than it needs and
 * returning the edges. Image copying asks for a fixed address first and falls back on the same
 * search.
 */
#include "efi_stub/placement.h"

#include "common/string.h"
#include "efi_stub/console.h"
#include "efi_stub/memory_map.h"
#include "efi_stub/stub_globals.h"

namespace {

const uint64_t FOUR_GIB = 0x100000000ull;

} // namespace

EFI_STATUS allocate_lowest_pages(uint32_t size, uint32_t align, uint32_t *addr, uint32_t min)
{
    EFI_MEMORY_DESCRIPTOR *map;
    uint32_t map_size, desc_size, buff_size;
    const map_request request = {&map, &map_size, &desc_size, nullptr, nullptr, &buff_size};
    EFI_STATUS status = fetch_memory_map(&request);
    if (EFI_ERROR(status))
        return status;

    uint32_t pages = pages_for_bytes(size);
    uint64_t rsize = (uint64_t)pages << 12;
    if (align < EFI_PAGE_SIZE)
        align = EFI_PAGE_SIZE;

    EFI_BOOT_SERVICES *bs = system_table->BootServices;
    status = EFI_NOT_FOUND;
    for (uint32_t offset = 0; map_size - offset >= desc_size; offset += desc_size) {
        const EFI_MEMORY_DESCRIPTOR *d = memory_descriptor_at(map, offset);
        if (d->Type != EfiConventionalMemory || d->NumberOfPages < pages)
            continue;
        uint64_t start = d->PhysicalStart > min ? d->PhysicalStart : (uint64_t)min;
        // Rounds up to a multiple of align, which must be a power of two: 0x80001000 with 2 MiB
        // gives 0x80200000. An aligned start stays as it is, and 0 stays 0 because the subtraction
        // wraps and the addition wraps back.
        start = ((start - 1) | (align - 1)) + 1;
        // Regions are clipped at 4 GiB: a place above it has no 32-bit
        // address. Page counts past 4 GiB's worth would only overflow.
        uint64_t region_pages = d->NumberOfPages < (FOUR_GIB >> 12) ? d->NumberOfPages
                                                                    : (FOUR_GIB >> 12);
        uint64_t region_end = d->PhysicalStart + (region_pages << 12);
        if (region_end > FOUR_GIB)
            region_end = FOUR_GIB;
        // The first test keeps the subtraction from wrapping when min or the alignment has pushed
        // start past the region.
        if (start > region_end || region_end - start < rsize)
            continue;
        EFI_PHYSICAL_ADDRESS place = start;
        if (EFI_ERROR(bs->AllocatePages(AllocateAddress, EfiLoaderData, pages, &place)))
            continue;
        *addr = (uint32_t)start;
        status = EFI_SUCCESS;
        break;
    }
    bs->FreePool(map);
    return status;
}

EFI_STATUS place_kernel_image(uint32_t *kernel_dest, uint32_t *reserve_addr, uint32_t *reserve_size)
{
    uint32_t alloc;
    EFI_STATUS status = allocate_lowest_pages(KERNEL_ALLOCATION_SIZE, EFI_PAGE_SIZE, &alloc, 0);
    if (EFI_ERROR(status)) {
        log_message(LOG_ERROR "ERROR: Unable to allocate memory for uncompressed kernel.\n");
        return status;
    }

    uint32_t kernel_base;
    // Rounding down is allowed only while kernel_base + KERNEL_RESERVE_OFFSET is still at or above
    // alloc; otherwise the kept region would begin before the owned pages. An alloc of 0x80001000
    // gives base 0x80000000 and reserve 0x80003000, while 0x80004000 goes up to base 0x80200000.
    if ((alloc & (KERNEL_BASE_ALIGN - 1)) <= KERNEL_ROUND_DOWN_LIMIT) {
        kernel_base = alloc & ~(KERNEL_BASE_ALIGN - 1);
    } else {
        kernel_base = ((alloc - 1) | (KERNEL_BASE_ALIGN - 1)) + 1;
        log_message(LOG_INFO "Free memory starts at 0x%lx, setting kernel_base to 0x%lx\n",
                    (unsigned long)alloc, (unsigned long)kernel_base);
    }
    uint32_t reserve = kernel_base + KERNEL_RESERVE_OFFSET;

    // Give back what lies outside the kept 32 MiB; failures change nothing
    // for the kernel.
    EFI_BOOT_SERVICES *bs = system_table->BootServices;
    if (reserve > alloc)
        bs->FreePages(alloc, (reserve - alloc) >> 12);
    uint32_t kept_end = reserve + KERNEL_RESERVE_SIZE;
    // The 34 MiB cover the worst case: alloc 0x80004000 puts reserve at 0x80203000 and kept_end at
    // 0x82203000, which leaves one page to free below 0x82204000.
    bs->FreePages(kept_end, (alloc + KERNEL_ALLOCATION_SIZE - kept_end) >> 12);

    *kernel_dest = kernel_base + KERNEL_LOAD_OFFSET;
    *reserve_addr = reserve;
    *reserve_size = KERNEL_RESERVE_SIZE;
    log_message(LOG_DEBUG "DEBUG: image addr == 0x%lx, reserve_addr == 0x%lx\n",
                (unsigned long)*kernel_dest, (unsigned long)reserve);
    return EFI_SUCCESS;
}

EFI_STATUS alloc_pages_below(uint32_t size, uint32_t *addr, uint32_t max)
{
    // Rounds the limit down to the last byte of a whole page: 0x80000800 becomes 0x7fffffff. A max
    // of 0xffffffff wraps to 0 and comes back as 0xffffffff.
    uint32_t limit = ((max + 1) & ~0xfffu) - 1;
    EFI_PHYSICAL_ADDRESS place = limit;
    EFI_STATUS status = system_table->BootServices->AllocatePages(AllocateMaxAddress, EfiLoaderData,
                                                                  pages_for_bytes(size), &place);
    if (!EFI_ERROR(status))
        *addr = (uint32_t)place;
    return status;
}

void free_page_span(uint32_t size, uint32_t addr)
{
    // release_after_failure passes the initrd span even when no initrd was loaded.
    if (size == 0)
        return;
    system_table->BootServices->FreePages(addr, pages_for_bytes(size));
}

EFI_STATUS copy_image_to_new_pages(uint32_t *image_addr, uint32_t image_size, uint32_t alloc_size,
                                   uint32_t preferred, uint32_t align, uint32_t min)
{
    if (!image_addr || image_size == 0 || alloc_size == 0 || image_size > alloc_size)
        return EFI_INVALID_PARAMETER;

    EFI_PHYSICAL_ADDRESS place = preferred;
    uint32_t new_addr = preferred;
    EFI_STATUS status = system_table->BootServices->AllocatePages(
        AllocateAddress, EfiLoaderData, pages_for_bytes(alloc_size), &place);
    // align and min matter only for this fallback; a granted preferred address is taken as it is.
    if (EFI_ERROR(status)) {
        status = allocate_lowest_pages(alloc_size, align, &new_addr, min);
        if (EFI_ERROR(status)) {
            log_message(LOG_ERROR "ERROR: Failed to allocate usable memory for kernel.\n");
            return status;
        }
    }
    memcpy((void *)(uintptr_t)new_addr, (const void *)(uintptr_t)*image_addr, image_size);
    *image_addr = new_addr;
    return EFI_SUCCESS;
}
