// Page memory, the memory map and the exit from boot services of the fake
// firmware.
//
// The map is a list of regions in map order (the order GetMemoryMap lists
// them in); AllocatePages carves EfiConventionalMemory into allocated
// regions and FreePages turns them back, so the map and its key change as
// on real firmware (pool allocations change the key too). Pages the stub
// may write to must lie in the host arena [arena_base, arena_base +
// arena_size), real memory at the same addresses; fresh pages are filled
// with 0xcd. Misuse is reported through the firmware's errors: freeing
// pages that were not allocated, a GetMemoryMap told of a buffer larger
// than its pool block, allocating, freeing or printing between a
// GetMemoryMap and the ExitBootServices that uses its key, any boot
// service after a successful ExitBootServices; pages still allocated at
// the end are leaks (unless boot services were exited).
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "efi_stub/uefi.h"

class fake_firmware;
enum class fake_service;

struct fake_region {
    EFI_MEMORY_TYPE type;
    uint64_t start;
    uint64_t pages;
    uint64_t attribute = 0;
    uint64_t virtual_start = 0;
    bool allocated = false; // by AllocatePages, since the map was set

    uint64_t end() const { return start + pages * EFI_PAGE_SIZE; }
};

struct fake_virtual_map_call {
    uint64_t map_size;
    uint64_t desc_size;
    uint32_t version;
    std::vector<EFI_MEMORY_DESCRIPTOR> descriptors;
};

class fake_memory {
public:
    explicit fake_memory(fake_firmware &fw);

    static uint64_t arena_base();
    static uint64_t arena_size();

    // Replaces the map (by default the arena is one conventional region).
    void set_map(const std::vector<fake_region> &regions);
    const std::vector<fake_region> &regions() const { return regions_; }
    // Whether [start, start + size) lies in pages that AllocatePages gave out.
    bool allocated(uint64_t start, uint64_t size) const
    {
        return start + size >= start && covered(start, start + size, true);
    }
    // Allocated pages as {start, pages}, merged where adjacent.
    std::vector<std::pair<uint64_t, uint64_t>> allocated_ranges() const;

    // GetMemoryMap's stride (the structure is 40 bytes) and version.
    uint32_t descriptor_size = 48;
    uint32_t descriptor_version = 1;
    uint32_t map_key() const { return key_; }
    // Makes the next `times` ExitBootServices calls find the map changed
    // after the caller's fetch (as if a timer event had allocated a page),
    // each change adding one descriptor.
    void change_map_before_exit(unsigned times = 1) { changes_before_exit_ = times; }

    bool exited() const { return exited_; }
    std::vector<fake_virtual_map_call> virtual_map_calls;

    // Hooks of the firmware core.
    void install(); // puts the services into the tables
    void map_changed() { key_++; }
    void check_call(fake_service service);
    void add_problems(std::vector<std::string> &problems) const;

    // Services.
    EFI_STATUS allocate_pages(EFI_ALLOCATE_TYPE type, EFI_MEMORY_TYPE memory_type, UINTN pages,
                              EFI_PHYSICAL_ADDRESS *memory);
    EFI_STATUS free_pages(EFI_PHYSICAL_ADDRESS memory, UINTN pages);
    EFI_STATUS get_memory_map(UINTN *map_size, EFI_MEMORY_DESCRIPTOR *map, UINTN *map_key,
                              UINTN *desc_size, uint32_t *desc_ver);
    EFI_STATUS exit_boot_services(EFI_HANDLE image_handle, UINTN map_key);
    EFI_STATUS set_virtual_address_map(UINTN map_size, UINTN desc_size, uint32_t version,
                                       EFI_MEMORY_DESCRIPTOR *map);

private:
    bool covered(uint64_t start, uint64_t end, bool allocated) const;
    void retype(uint64_t start, uint64_t end, EFI_MEMORY_TYPE type, bool allocated);
    void merge_free_neighbours();
    void fill(uint64_t start, uint64_t end, uint8_t byte);

    fake_firmware &fw_;
    std::vector<fake_region> regions_;
    uint32_t key_ = 0x1000;
    unsigned changes_before_exit_ = 0;
    bool exited_ = false;
};
