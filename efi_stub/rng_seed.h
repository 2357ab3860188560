// A fresh RNG seed for the kernel, from EFI_RNG_PROTOCOL, followed by a
// seed that an earlier boot stage left under the same GUID.
#pragma once

#include <stdint.h>

#include "efi_stub/uefi.h"

static constexpr EFI_GUID SEED_TABLE_GUID = {
    0x1ce1e5bc, 0x7ceb, 0x42f2, {0x81, 0xe5, 0x8a, 0xad, 0xf1, 0x80, 0xf5, 0x7b}};

// EfiACPIReclaimMemory pool of 4 + seed_size bytes.
struct rng_seed_record {
    uint32_t seed_size;
    uint8_t seed_bytes[];
};

// Fresh bytes taken per boot, and the most kept of an earlier seed.
const uint32_t RNG_SEED_FRESH_BYTES = 32;
const uint32_t RNG_SEED_MAX_KEPT = 512;

// Installs 32 bytes from GetRNG (the raw algorithm, else the default one)
// and the earlier seed (when it is 1 to 512 bytes long, which is then
// cleared and freed) as a new rng_seed_record under SEED_TABLE_GUID. On
// failure the new record is cleared and freed, the earlier table stays as
// it was, and the status is returned.
EFI_STATUS install_rng_seed(void);

// Fills size bytes at buffer from EFI_RNG_PROTOCOL's default algorithm.
EFI_STATUS read_rng_bytes(uint32_t size, uint8_t *buffer);
