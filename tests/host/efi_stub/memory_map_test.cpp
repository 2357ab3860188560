#include <vector>

#include "efi_stub/memory_map.h"
#include "stub_test.h"

namespace {

class memory_map : public stub_test {
protected:
    // A map of n descriptors, alternating types so that none merge.
    void set_regions(unsigned n)
    {
        std::vector<fake_region> regions;
        for (unsigned i = 0; i < n; i++)
            regions.push_back({i % 2 ? EfiBootServicesData : EfiConventionalMemory,
                               fake_memory::arena_base() + i * 0x10000ull, 16});
        fw.memory.set_map(regions);
    }

    std::vector<uint64_t> pool_sizes_asked() const
    {
        std::vector<uint64_t> sizes;
        for (const fake_call &call : fw.calls_of(fake_service::allocate_pool))
            sizes.push_back(call.args[1]);
        return sizes;
    }

    EFI_MEMORY_DESCRIPTOR *map = nullptr;
    uint32_t map_size = 0, desc_size = 0, desc_ver = 0, map_key = 0, buff_size = 0;
    map_request request{&map, &map_size, &desc_size, &desc_ver, &map_key, &buff_size};
};

TEST_F(memory_map, grows_until_eight_slots_stay_free)
{
    struct fetch_case {
        unsigned descriptors;
        uint32_t desc_size;
        std::vector<uint64_t> pool_sizes;
    };
    const fetch_case cases[] = {
        {24, 40, {1280}},       // exactly 8 free slots: kept
        {25, 40, {1280, 1320}}, // 7 free: the reported size plus 8 slots
        {40, 40, {1280, 1920}}, // too small at first
        {20, 48, {1280, 1344}}, // 320 spare bytes are 6 slots of 48
        {2, 200, {1280, 2000}}, // large descriptors: 4 spare slots only
    };
    for (const fetch_case &c : cases) {
        SCOPED_TRACE(std::to_string(c.descriptors) + " descriptors of " +
                     std::to_string(c.desc_size));
        fw.calls.clear();
        fw.memory.descriptor_size = c.desc_size;
        set_regions(c.descriptors);
        ASSERT_EQ(fetch_memory_map(&request), EFI_SUCCESS);
        const std::vector<uint64_t> &expected = c.pool_sizes;
        EXPECT_EQ(pool_sizes_asked(), expected);
        EXPECT_EQ(map_size, c.descriptors * c.desc_size);
        EXPECT_EQ(desc_size, c.desc_size);
        EXPECT_EQ(buff_size, expected.back());
        EXPECT_GE(buff_size - map_size, 8 * desc_size);
        EXPECT_EQ(map_key, fw.memory.map_key());
        EXPECT_EQ(desc_ver, 1u);
        ASSERT_EQ(fw.pool_blocks().count(map), 1u);
        EXPECT_EQ(fw.pool_blocks().at(map).type, EfiLoaderData);
        // Walked at the firmware's stride.
        for (unsigned i = 0; i < c.descriptors; i++) {
            const EFI_MEMORY_DESCRIPTOR *d = memory_descriptor_at(map, i * desc_size);
            EXPECT_EQ(d->PhysicalStart, fake_memory::arena_base() + i * 0x10000ull);
        }
        fw.boot_services()->FreePool(map);
    }
}

TEST_F(memory_map, null_key_and_version_pointers_are_not_stored)
{
    request.desc_ver = nullptr;
    request.map_key = nullptr;
    set_regions(3);
    ASSERT_EQ(fetch_memory_map(&request), EFI_SUCCESS);
    EXPECT_EQ(map_size, 3 * 48u);
    EXPECT_EQ(desc_size, 48u);
    EXPECT_EQ(map_key, 0u);
    EXPECT_EQ(desc_ver, 0u);
    fw.boot_services()->FreePool(map);
}

TEST_F(memory_map, failures_hold_nothing)
{
    struct failure_case {
        const char *name;
        fake_service service;
        EFI_STATUS status;
        unsigned skip;
    };
    const failure_case cases[] = {
        {"GetMemoryMap refuses", fake_service::get_memory_map, EFI_INVALID_PARAMETER, 0},
        {"no pool at all", fake_service::allocate_pool, EFI_OUT_OF_RESOURCES, 0},
        {"no pool for the grown buffer", fake_service::allocate_pool, EFI_OUT_OF_RESOURCES, 1},
        {"second GetMemoryMap fails", fake_service::get_memory_map, EFI_DEVICE_ERROR, 1},
    };
    for (const failure_case &c : cases) {
        SCOPED_TRACE(c.name);
        set_regions(40); // needs a second round
        fw.fail(c.service, c.status, c.skip);
        EXPECT_EQ(fetch_memory_map(&request), c.status);
        EXPECT_TRUE(fw.pool_blocks().empty());
    }
}

TEST_F(memory_map, descriptor_size_below_the_structure_is_refused)
{
    // Short strides cannot hold a descriptor; odd ones misalign its fields.
    for (uint32_t size : {0u, 32u, 39u, 41u, 44u, 52u}) {
        SCOPED_TRACE(size);
        fw.memory.descriptor_size = size;
        set_regions(2);
        EXPECT_EQ(fetch_memory_map(&request), EFI_UNSUPPORTED);
        EXPECT_TRUE(fw.pool_blocks().empty());
    }
}

} // namespace
