/*
 * Walks the memory map once and gives each runtime region a virtual address, packed upwards from
 * runtime_virtual_base unless flat_runtime_mapping or novamap keeps it equal to the physical one.
 * With novamap set, nothing is copied and the count stays 0.
 */
#include "efi_stub/runtime_map.h"

#include "common/string.h"
#include "efi_stub/memory_map.h"
#include "efi_stub/stub_globals.h"

namespace {

const uint64_t FRAME_MASK = 0xffff; // regions keep their offset in a 64 KiB frame
const uint64_t LARGE_ALIGN = 0x200000;
const uint64_t SMALL_ALIGN = 0x10000;

} // namespace

void build_runtime_map(EFI_MEMORY_DESCRIPTOR *map, uint32_t map_size, uint32_t desc_size,
                       EFI_MEMORY_DESCRIPTOR *runtime_map, uint32_t *count,
                       uint32_t runtime_map_bytes)
{
    uint64_t next = runtime_virtual_base;
    uint32_t copied_bytes = 0;
    *count = 0;
    if (!descriptor_stride_walkable(desc_size))
        return;
    for (uint32_t offset = 0; map_size - offset >= desc_size; offset += desc_size) {
        EFI_MEMORY_DESCRIPTOR *d = memory_descriptor_at(map, offset);
        if (!(d->Attribute & EFI_MEMORY_RUNTIME))
            continue;
        d->VirtualStart = d->PhysicalStart;
        if (novamap)
            continue;
        if (!flat_runtime_mapping) {
            uint64_t frame = d->PhysicalStart & ~FRAME_MASK;
            uint64_t length = d->PhysicalStart + (d->NumberOfPages << 12) - frame;
            uint64_t align = (d->PhysicalStart & (LARGE_ALIGN - 1)) == 0 && length >= LARGE_ALIGN
                                 ? LARGE_ALIGN
                                 : SMALL_ALIGN;
            // The virtual address keeps the physical offset within 64 KiB. A region of 5 pages at
            // 0x7f5d3000 has length 0x8000 from its frame; with next at 0x40008000 it goes to
            // 0x40013000, and next becomes 0x40018000.
            next = ((next - 1) | (align - 1)) + 1;
            d->VirtualStart = next + (d->PhysicalStart & FRAME_MASK);
            next += length;
        }
        // Counted even when it no longer fits: the caller sees the overflow.
        if (runtime_map_bytes - copied_bytes >= desc_size) {
            // The copy comes after VirtualStart is set, so it carries the new address.
            memcpy((uint8_t *)runtime_map + copied_bytes, d, desc_size);
            copied_bytes += desc_size;
        }
        *count += 1;
    }
}
