// Virtual addresses for the runtime services' regions.
#pragma once

#include <stdint.h>

#include "efi_stub/uefi.h"

// Sets VirtualStart in every runtime descriptor of map and copies them, in
// map order, to runtime_map (emptied first; at most runtime_map_bytes).
// *count is the number of runtime descriptors of the walk: above what the
// capacity holds, the copy stopped at the capacity. A stride that cannot be
// walked (descriptor_stride_walkable) walks nothing: *count is 0.
void build_runtime_map(EFI_MEMORY_DESCRIPTOR *map, uint32_t map_size, uint32_t desc_size,
                       EFI_MEMORY_DESCRIPTOR *runtime_map, uint32_t *count,
                       uint32_t runtime_map_bytes);
