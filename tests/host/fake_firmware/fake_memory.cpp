/*
 * Plays the firmware's page allocator, memory map and exit from boot services on a list of
 * regions, backed by host memory at the same addresses. install() puts plain entry points into the
 * tables, and each forwards to the method of the current fake_firmware's memory. A method first
 * passes the call to fw_.enter, which may end it with a status of its own, and then checks the
 * arguments. Allocating and freeing rewrite regions_ and bump the key through map_changed.
 * ExitBootServices succeeds only with the current key, and SetVirtualAddressMap is accepted only
 * after that.
 */
#include "fake_memory.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>

#include "fake_firmware.h"

namespace {

// Low enough for 32-bit addresses, clear of the executable, the libraries
// and the sanitizers' shadow.
const uint64_t ARENA_BASE = 0x40000000;
// 256 MiB, or 0x10000 pages of 4 KiB.
const uint64_t ARENA_SIZE = 0x10000000;
const uint8_t FRESH_BYTE = 0xcd;
const uint8_t FREED_BYTE = 0xdd;
const uint8_t PADDING_BYTE = 0x5a;

// The arena is mapped once per process and not unmapped here, so later fake_memory objects share
// it and find the bytes that earlier ones left.
void map_arena()
{
    static bool mapped = false;
    if (mapped)
        return;
    // MAP_FIXED_NOREPLACE refuses an occupied range, where MAP_FIXED would silently replace what
    // is mapped there.
    void *p = mmap((void *)ARENA_BASE, ARENA_SIZE, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_FIXED_NOREPLACE, -1, 0);
    // Kernels that don't know MAP_FIXED_NOREPLACE take the address as a hint and may return
    // another one, so the result is compared with the base itself; that catches MAP_FAILED too.
    if (p != (void *)ARENA_BASE) {
        fprintf(stderr, "fake_memory: cannot map the page arena at 0x%llx\n",
                (unsigned long long)ARENA_BASE);
        abort();
    }
    mapped = true;
}

// Table entries get no context argument, so this one and those below find their object through
// fake_firmware::current(); the right fake_firmware must be current when the tables are used.
EFI_STATUS EFIAPI allocate_pages_entry(EFI_ALLOCATE_TYPE type, EFI_MEMORY_TYPE memory_type,
                                       UINTN pages, EFI_PHYSICAL_ADDRESS *memory)
{
    return fake_firmware::current().memory.allocate_pages(type, memory_type, pages, memory);
}
EFI_STATUS EFIAPI free_pages_entry(EFI_PHYSICAL_ADDRESS memory, UINTN pages)
{
    return fake_firmware::current().memory.free_pages(memory, pages);
}
EFI_STATUS EFIAPI get_memory_map_entry(UINTN *map_size, EFI_MEMORY_DESCRIPTOR *map, UINTN *map_key,
                                       UINTN *desc_size, uint32_t *desc_ver)
{
    return fake_firmware::current().memory.get_memory_map(map_size, map, map_key, desc_size,
                                                          desc_ver);
}
EFI_STATUS EFIAPI exit_boot_services_entry(EFI_HANDLE image_handle, UINTN map_key)
{
    return fake_firmware::current().memory.exit_boot_services(image_handle, map_key);
}
EFI_STATUS EFIAPI set_virtual_address_map_entry(UINTN map_size, UINTN desc_size, uint32_t version,
                                                EFI_MEMORY_DESCRIPTOR *map)
{
    return fake_firmware::current().memory.set_virtual_address_map(map_size, desc_size, version,
                                                                   map);
}

// A service that may run after the exit has to be listed here, or check_call reports it.
bool is_runtime_service(fake_service service)
{
    return service == fake_service::set_virtual_address_map ||
           service == fake_service::get_variable;
}

// What may not happen between a map fetch and the exit that uses its key.
bool changes_map_or_prints(fake_service service)
{
    switch (service) {
    case fake_service::allocate_pool:
    case fake_service::free_pool:
    case fake_service::allocate_pages:
    case fake_service::free_pages:
    case fake_service::output_string: return true;
    default: return false;
    }
}

std::string hex(uint64_t value)
{
    // The longest result, 0x with 16 digits and the terminator, takes 19 bytes.
    char text[32];
    snprintf(text, sizeof text, "0x%llx", (unsigned long long)value);
    return text;
}

} // namespace

// The arena is mapped first because allocate_pages writes to the pages it hands out. set_map bumps
// the key, so the first map has key 0x1001, not 0x1000.
fake_memory::fake_memory(fake_firmware &fw) : fw_(fw)
{
    map_arena();
    set_map({{EfiConventionalMemory, ARENA_BASE, ARENA_SIZE / EFI_PAGE_SIZE}});
}

void fake_memory::install()
{
    EFI_BOOT_SERVICES *bs = fw_.boot_services();
    bs->AllocatePages = allocate_pages_entry;
    bs->FreePages = free_pages_entry;
    bs->GetMemoryMap = get_memory_map_entry;
    bs->ExitBootServices = exit_boot_services_entry;
    fw_.system_table()->RuntimeServices->SetVirtualAddressMap = set_virtual_address_map_entry;
}

uint64_t fake_memory::arena_base()
{
    return ARENA_BASE;
}
uint64_t fake_memory::arena_size()
{
    return ARENA_SIZE;
}

// Takes the regions as given, without sorting them or looking for overlaps. One passed in with
// allocated set is treated like pages from AllocatePages: it can be freed, and counts as a leak if
// it is not. Keys fetched earlier become stale.
void fake_memory::set_map(const std::vector<fake_region> &regions)
{
    regions_ = regions;
    map_changed();
}

std::vector<std::pair<uint64_t, uint64_t>> fake_memory::allocated_ranges() const
{
    std::vector<std::pair<uint64_t, uint64_t>> ranges;
    for (const fake_region &r : regions_) {
        if (!r.allocated)
            continue;
        // Joins regions that follow each other both in the list and in memory, whatever their
        // types. 2 pages at 0x40000000 and 1 page at 0x40002000 become {0x40000000, 3}, so they
        // make one leak report instead of two.
        if (!ranges.empty() &&
            ranges.back().first + ranges.back().second * EFI_PAGE_SIZE == r.start)
            ranges.back().second += r.pages;
        else
            ranges.push_back({r.start, r.pages});
    }
    return ranges;
}

// Only records the misuse; the call itself is not stopped here.
void fake_memory::check_call(fake_service service)
{
    if (exited_ && !is_runtime_service(service))
        fw_.errors.push_back(std::string(fake_service_name(service)) +
                             " called after ExitBootServices");
}

void fake_memory::add_problems(std::vector<std::string> &problems) const
{
    if (exited_)
        return; // the kernel owns memory from then on
    for (const auto &range : allocated_ranges())
        problems.push_back(std::to_string(range.second) + " page(s) at " + hex(range.first) +
                           " never freed");
}

// Whether [start, end) lies wholly in regions that are free (allocated
// false) or that AllocatePages gave out (allocated true).
bool fake_memory::covered(uint64_t start, uint64_t end, bool allocated) const
{
    // Each pass finds the region holding the current address and hops to its end, so the range may
    // span several regions in any list order. A gap or a region of the wrong kind gives false; an
    // empty range counts as covered.
    uint64_t at = start;
    while (at < end) {
        bool found = false;
        for (const fake_region &r : regions_) {
            bool usable = allocated ? r.allocated
                                    : (r.type == EfiConventionalMemory && !r.allocated);
            if (usable && r.start <= at && at < r.end()) {
                at = r.end();
                found = true;
                break;
            }
        }
        if (!found)
            return false;
    }
    return true;
}

// Rebuilds the list, cutting each region that overlaps [start, end) into up to three pieces that
// keep its attribute. With 16 pages at 0x40000000, retyping 0x40004000 to 0x40006000 leaves pieces
// of 4, 2 and 10 pages. Whatever lies in the range is overwritten, so the caller must have checked
// it, and both bounds must be page-aligned or the divisions lose part of a page.
void fake_memory::retype(uint64_t start, uint64_t end, EFI_MEMORY_TYPE type, bool allocated)
{
    std::vector<fake_region> result;
    for (const fake_region &r : regions_) {
        if (r.end() <= start || r.start >= end) {
            result.push_back(r);
            continue;
        }
        uint64_t inner_start = std::max(r.start, start);
        uint64_t inner_end = std::min(r.end(), end);
        if (r.start < inner_start) {
            fake_region before = r;
            before.pages = (inner_start - r.start) / EFI_PAGE_SIZE;
            result.push_back(before);
        }
        fake_region inner = r;
        inner.start = inner_start;
        inner.pages = (inner_end - inner_start) / EFI_PAGE_SIZE;
        inner.type = type;
        inner.allocated = allocated;
        result.push_back(inner);
        if (inner_end < r.end()) {
            fake_region after = r;
            after.start = inner_end;
            after.pages = (r.end() - inner_end) / EFI_PAGE_SIZE;
            result.push_back(after);
        }
    }
    regions_ = result;
}

// Undoes the cuts made by retype once pages are free again. Without it freed memory would stay in
// pieces, and the search in allocate_pages, which needs a single region that is large enough,
// would fail requests spanning them. Attributes must match because a joined region can carry only
// one.
void fake_memory::merge_free_neighbours()
{
    std::vector<fake_region> result;
    for (const fake_region &r : regions_) {
        if (!result.empty()) {
            fake_region &last = result.back();
            if (!last.allocated && !r.allocated && last.type == EfiConventionalMemory &&
                r.type == EfiConventionalMemory && last.attribute == r.attribute &&
                last.end() == r.start) {
                last.pages += r.pages;
                continue;
            }
        }
        result.push_back(r);
    }
    regions_ = result;
}

// The map may hold regions outside the arena, with no host memory of the fake behind them, so the
// range is clipped first and one wholly outside is not written at all.
void fake_memory::fill(uint64_t start, uint64_t end, uint8_t byte)
{
    uint64_t lo = std::max(start, ARENA_BASE);
    uint64_t hi = std::min(end, ARENA_BASE + ARENA_SIZE);
    if (lo < hi)
        memset((void *)(uintptr_t)lo, byte, hi - lo);
}

EFI_STATUS fake_memory::allocate_pages(EFI_ALLOCATE_TYPE type, EFI_MEMORY_TYPE memory_type,
                                       UINTN pages, EFI_PHYSICAL_ADDRESS *memory)
{
    EFI_STATUS status;
    // When enter returns true it has supplied the status, and nothing below runs: no pages move
    // and the key stays. memory may still be null at this point, hence the 0.
    if (fw_.enter(fake_service::allocate_pages, &status, type, memory_type, pages,
                  memory ? *memory : 0))
        return status;
    if (!memory || pages == 0 || memory_type >= EfiMaxMemoryType || type > AllocateAddress) {
        fw_.errors.push_back("AllocatePages with bad arguments");
        return EFI_INVALID_PARAMETER;
    }
    uint64_t size = (uint64_t)pages * EFI_PAGE_SIZE;
    uint64_t start;
    if (type == AllocateAddress) {
        start = *memory;
        if (start % EFI_PAGE_SIZE) {
            fw_.errors.push_back("AllocateAddress at " + hex(start) + ", not on a page");
            return EFI_INVALID_PARAMETER;
        }
        // Unlike the search below, a fixed address may span several free regions, as covered walks
        // across them.
        if (start + size < start || !covered(start, start + size, false))
            return EFI_NOT_FOUND;
    } else {
        // The highest fit, as firmware tends to allocate top-down.
        uint64_t limit = type == AllocateMaxAddress ? *memory : ~0ull;
        // Kept apart from start because 0 is itself a possible start address.
        bool found = false;
        start = 0;
        for (const fake_region &r : regions_) {
            if (r.type != EfiConventionalMemory || r.allocated || r.pages < pages)
                continue;
            uint64_t end = r.end();
            // limit is the last address allowed, so the end is at most limit + 1, rounded down to
            // a page: 0x400027ff gives an end of 0x40002000, and a single page then starts at
            // 0x40001000. The value for no limit is left out because adding 1 would wrap it to 0.
            if (limit != ~0ull && end > limit + 1)
                end = (limit + 1) & ~(uint64_t)(EFI_PAGE_SIZE - 1);
            if (end < r.start + size)
                continue;
            if (!found || end - size > start) {
                start = end - size;
                found = true;
            }
        }
        if (!found)
            return EFI_OUT_OF_RESOURCES;
    }
    // The allocated flag, not the type, marks pages as handed out. Failed requests return before
    // this point and leave the map and its key as they were.
    retype(start, start + size, memory_type, true);
    fill(start, start + size, FRESH_BYTE);
    map_changed();
    *memory = start;
    return EFI_SUCCESS;
}

EFI_STATUS fake_memory::free_pages(EFI_PHYSICAL_ADDRESS memory, UINTN pages)
{
    EFI_STATUS status;
    if (fw_.enter(fake_service::free_pages, &status, memory, pages))
        return status;
    uint64_t end = memory + (uint64_t)pages * EFI_PAGE_SIZE;
    // Any run of allocated pages will do, be it part of one allocation or several adjacent ones. A
    // region that merely has an in-use type, without the allocated flag, is refused.
    if (pages == 0 || memory % EFI_PAGE_SIZE || end < memory || !covered(memory, end, true)) {
        fw_.errors.push_back("FreePages of " + std::to_string(pages) + " page(s) at " +
                             hex(memory) + " that were not allocated");
        return EFI_NOT_FOUND;
    }
    // The retype has to come first, since the merge joins only regions that are already free.
    retype(memory, end, EfiConventionalMemory, false);
    merge_free_neighbours();
    fill(memory, end, FREED_BYTE);
    map_changed();
    return EFI_SUCCESS;
}

EFI_STATUS fake_memory::get_memory_map(UINTN *map_size, EFI_MEMORY_DESCRIPTOR *map, UINTN *map_key,
                                       UINTN *desc_size, uint32_t *desc_ver)
{
    EFI_STATUS status;
    if (fw_.enter(fake_service::get_memory_map, &status, map_size ? *map_size : 0,
                  (uint64_t)(uintptr_t)map))
        return status;
    if (!map_size) {
        fw_.errors.push_back("GetMemoryMap without a size");
        return EFI_INVALID_PARAMETER;
    }
    // Written before the size check, so that a query with too small a buffer already learns the
    // stride.
    if (desc_size)
        *desc_size = descriptor_size;
    // Three regions at the default stride of 48 need 144 bytes. The remaining pointers are checked
    // only once the size fits, which lets a size query pass a null map.
    UINTN needed = regions_.size() * descriptor_size;
    if (*map_size < needed) {
        *map_size = needed;
        return EFI_BUFFER_TOO_SMALL;
    }
    if (!map || !map_key || !desc_size || !desc_ver) {
        fw_.errors.push_back("GetMemoryMap with bad arguments");
        return EFI_INVALID_PARAMETER;
    }
    // *map_size still holds the caller's figure here and is replaced by the size used only after
    // the copy. Only a map pointer that is the start of a pool block is found; other buffers are
    // not judged.
    auto block = fw_.pool_blocks().find(map);
    if (block != fw_.pool_blocks().end() && block->second.size < *map_size)
        fw_.errors.push_back("GetMemoryMap told of " + std::to_string(*map_size) +
                             " bytes in a pool block of " + std::to_string(block->second.size));

    uint8_t *slot = (uint8_t *)map;
    for (const fake_region &r : regions_) {
        // With a stride of 48 and a structure of 40 bytes, 8 bytes of 0x5a follow each descriptor,
        // so a caller stepping by sizeof instead of the reported stride reads garbage.
        // descriptor_size must not drop below the structure's size.
        memset(slot, PADDING_BYTE, descriptor_size);
        EFI_MEMORY_DESCRIPTOR d = {};
        d.Type = r.type;
        d.PhysicalStart = r.start;
        d.VirtualStart = r.virtual_start;
        d.NumberOfPages = r.pages;
        d.Attribute = r.attribute;
        memcpy(slot, &d, sizeof d);
        slot += descriptor_size;
    }
    *map_size = needed;
    *map_key = key_;
    *desc_ver = descriptor_version;
    return EFI_SUCCESS;
}

EFI_STATUS fake_memory::exit_boot_services(EFI_HANDLE image_handle, UINTN map_key)
{
    EFI_STATUS status;
    // The result is kept instead of returned at once, so that the scan below also judges exits
    // whose status is forced.
    bool forced = fw_.enter(fake_service::exit_boot_services, &status,
                            (uint64_t)(uintptr_t)image_handle, map_key);
    // Nothing that changes the map or prints since the fetch whose key this is.
    for (size_t i = fw_.calls.size() - 1; i-- > 0;) {
        // The newest entry is skipped: with 5 calls logged, the scan starts at index 3 and runs
        // backwards.
        fake_service s = fw_.calls[i].service;
        if (s == fake_service::get_memory_map)
            break;
        if (changes_map_or_prints(s)) {
            fw_.errors.push_back(std::string(fake_service_name(s)) +
                                 " between GetMemoryMap and ExitBootServices");
            break;
        }
    }
    if (forced)
        return status;
    if (changes_before_exit_ > 0) {
        changes_before_exit_--;
        for (const fake_region &r : regions_)
            if (r.type == EfiConventionalMemory && !r.allocated && r.pages > 1) {
                uint64_t page = r.start;
                // Asking for more than one page makes the cut leave a remainder, so the map grows
                // by one descriptor. allocated stays false, which keeps this page out of the leak
                // report.
                retype(page, page + EFI_PAGE_SIZE, EfiBootServicesData, false);
                break; // regions_ was replaced: no further use of r
            }
        map_changed();
    }
    // After a change made above, the key of the caller's fetch is out of date. The caller has to
    // fetch the map again and retry; exited_ is still false, so boot services may be called for
    // that.
    if (map_key != key_)
        return EFI_INVALID_PARAMETER;
    exited_ = true;
    return EFI_SUCCESS;
}

EFI_STATUS fake_memory::set_virtual_address_map(UINTN map_size, UINTN desc_size, uint32_t version,
                                                EFI_MEMORY_DESCRIPTOR *map)
{
    EFI_STATUS status;
    if (fw_.enter(fake_service::set_virtual_address_map, &status, map_size, desc_size, version,
                  (uint64_t)(uintptr_t)map))
        return status;
    // Calls are recorded only once they pass the checks, so one refused for its layout does not
    // use up the single call accepted.
    if (!exited_ || !virtual_map_calls.empty()) {
        fw_.errors.push_back("SetVirtualAddressMap before the exit or twice");
        return EFI_UNSUPPORTED;
    }
    // An empty map passes: size 0 with a null pointer records a call without descriptors.
    if (desc_size != descriptor_size || version != descriptor_version ||
        map_size % desc_size != 0 || (map_size && !map)) {
        fw_.errors.push_back("SetVirtualAddressMap with a bad layout");
        return EFI_INVALID_PARAMETER;
    }
    fake_virtual_map_call call{map_size, desc_size, version, {}};
    // Steps by the stride but copies only the structure, dropping the padding. The new virtual
    // addresses end up in virtual_map_calls alone; regions_ is not updated.
    for (UINTN offset = 0; offset < map_size; offset += desc_size) {
        EFI_MEMORY_DESCRIPTOR d;
        memcpy(&d, (const uint8_t *)map + offset, sizeof d);
        call.descriptors.push_back(d);
    }
    virtual_map_calls.push_back(call);
    return EFI_SUCCESS;
}
