// The firmware's memory map, fetched into pool memory with room to spare.
#pragma once

#include <stdint.h>

#include "efi_stub/uefi.h"

// Where a fetch stores its results: six variables of the caller's.
// desc_ver and map_key may be null (not stored then).
struct map_request {
    EFI_MEMORY_DESCRIPTOR **map; // receives the buffer's address
    uint32_t *map_size;          // bytes of the map
    uint32_t *desc_size;         // stride between descriptors
    uint32_t *desc_ver;
    uint32_t *map_key;
    uint32_t *buff_size; // bytes allocated: at least map_size + 8 descriptors
};

// Spare descriptor slots every successful fetch leaves behind the map, so
// that a later fetch into the same buffer can take a slightly larger map.
#define MEMORY_MAP_SPARE_SLOTS 8u

// Allocates an EfiLoaderData pool buffer and fills it with GetMemoryMap,
// growing it until at least MEMORY_MAP_SPARE_SLOTS slots stay free. On
// EFI_SUCCESS the buffer is the caller's (FreePool). On failure nothing is
// held and *map is not to be used. A descriptor size below the structure's
// own, or not a multiple of 8, gives EFI_UNSUPPORTED: no map could be
// walked with it.
EFI_STATUS fetch_memory_map(const map_request *request);

// Whether a map can be walked with this stride: it covers the structure and
// keeps every descriptor's 64-bit fields aligned (0 would never advance).
static inline bool descriptor_stride_walkable(uint32_t desc_size)
{
    return desc_size >= sizeof(EFI_MEMORY_DESCRIPTOR) && desc_size % 8 == 0;
}

// The descriptor at byte offset `offset` of a map.
static inline EFI_MEMORY_DESCRIPTOR *memory_descriptor_at(EFI_MEMORY_DESCRIPTOR *map,
                                                          uint32_t offset)
{
    return (EFI_MEMORY_DESCRIPTOR *)((uint8_t *)map + offset);
}
