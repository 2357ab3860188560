// libFuzzer target: memory maps as a firmware might report them, through
// the fetch with its growth loop and the runtime-map walk; then the walk
// alone over arbitrary bytes with an arbitrary stride. Every buffer is a
// heap block of exactly its size, so the sanitizer sees any access past
// it; the fake firmware aborts the run on leaks and pool overruns.
//
// Input: u32 descriptor size, one flag byte (bit 0 novamap, bit 1 flat
// mapping, bit 2 the map grows by one descriptor per call, bits 4-7 the
// runtime map's capacity in descriptors), then the map's bytes.
//
// Run by hand: build/host/tests/host/efi_stub/fuzz_memory_map -max_total_time=60
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "efi_stub/memory_map.h"
#include "efi_stub/runtime_map.h"
#include "efi_stub/stub_globals.h"
#include "fake_firmware.h"
#include "fuzz_pool_limit.h"

namespace {

const unsigned MAX_CALLS = 64;

struct reported_map {
    const uint8_t *bytes;
    size_t size;
    uint32_t desc_size;
    bool grows;
    unsigned calls;
} reported;

EFI_STATUS EFIAPI fuzz_get_memory_map(UINTN *size, EFI_MEMORY_DESCRIPTOR *map, UINTN *key,
                                      UINTN *desc_size, uint32_t *version)
{
    if (++reported.calls > MAX_CALLS)
        return EFI_DEVICE_ERROR;
    // A growing map gains a zero-filled descriptor per call.
    const size_t grown = reported.grows ? size_t(reported.calls) * (reported.desc_size & 0xfff) : 0;
    const size_t total = reported.size + grown;
    *desc_size = reported.desc_size;
    *version = 1;
    *key = reported.calls;
    if (*size < total) {
        *size = total;
        return EFI_BUFFER_TOO_SMALL;
    }
    memcpy(map, reported.bytes, reported.size);
    memset((uint8_t *)map + reported.size, 0, grown);
    *size = total;
    return EFI_SUCCESS;
}

void check_clean(const fake_firmware &fw)
{
    for (const std::string &problem : fw.problems()) {
        fprintf(stderr, "firmware misuse: %s\n", problem.c_str());
        abort();
    }
}

// The walk over a map it is given: the runtime copies go to an exact-size
// buffer of capacity_slots strides (when that is a sane size).
void walk(EFI_MEMORY_DESCRIPTOR *map, uint32_t map_size, uint32_t desc_size,
          unsigned capacity_slots)
{
    const uint64_t capacity = uint64_t(capacity_slots) * desc_size;
    if (capacity > (1u << 20))
        return;
    std::vector<uint8_t> copies(capacity ? capacity : 1);
    uint32_t count = 0;
    build_runtime_map(map, map_size, desc_size, (EFI_MEMORY_DESCRIPTOR *)copies.data(), &count,
                      uint32_t(capacity));
    if (desc_size && count > map_size / desc_size)
        abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t length)
{
    if (length < 5)
        return 0;
    uint32_t desc_size;
    memcpy(&desc_size, data, 4);
    const uint8_t flags = data[4];
    const uint8_t *map_bytes = data + 5;
    const size_t map_length = length - 5;

    fake_firmware fw;
    system_table = fw.system_table();
    fw.boot_services()->GetMemoryMap = fuzz_get_memory_map;
    limit_pool(fw);
    novamap = flags & 1;
    flat_runtime_mapping = (flags >> 1) & 1;
    reported = {map_bytes, map_length, desc_size, bool(flags & 4), 0};

    EFI_MEMORY_DESCRIPTOR *map = nullptr;
    uint32_t map_size = 0, fetched_desc_size = 0, desc_ver = 0, key = 0, buff_size = 0;
    const map_request request = {&map, &map_size, &fetched_desc_size, &desc_ver, &key, &buff_size};
    if (fetch_memory_map(&request) == EFI_SUCCESS) {
        if (buff_size < map_size ||
            buff_size - map_size < MEMORY_MAP_SPARE_SLOTS * uint64_t(fetched_desc_size))
            abort();
        walk(map, map_size, fetched_desc_size, flags >> 4);
        fw.free_pool(map);
    }
    check_clean(fw);

    // The walk alone, over the raw bytes with the raw stride.
    std::vector<uint8_t> raw(map_bytes, map_bytes + map_length);
    walk((EFI_MEMORY_DESCRIPTOR *)(raw.empty() ? nullptr : raw.data()), uint32_t(map_length),
         desc_size, flags >> 4);

    novamap = 0;
    flat_runtime_mapping = 0;
    system_table = nullptr;
    return 0;
}
