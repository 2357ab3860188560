// The pool a firmware can give, for the fuzz targets: requests above 1 MiB
// fail as they would there; the fake firmware serves the rest.
#pragma once

#include "fake_firmware.h"

namespace fuzz_pool_limit {

inline decltype(EFI_BOOT_SERVICES::AllocatePool) fake_allocate_pool;

inline EFI_STATUS EFIAPI limited_allocate_pool(EFI_MEMORY_TYPE type, UINTN size, void **buffer)
{
    const UINTN pool_limit = 1u << 20;
    if (size > pool_limit)
        return EFI_OUT_OF_RESOURCES;
    return fake_allocate_pool(type, size, buffer);
}

} // namespace fuzz_pool_limit

// Puts the limit in front of fw's AllocatePool.
inline void limit_pool(fake_firmware &fw)
{
    fuzz_pool_limit::fake_allocate_pool = fw.boot_services()->AllocatePool;
    fw.boot_services()->AllocatePool = fuzz_pool_limit::limited_allocate_pool;
}
