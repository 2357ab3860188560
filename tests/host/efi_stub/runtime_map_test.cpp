#include <string.h>

#include <vector>

#include "efi_stub/runtime_map.h"
#include "stub_test.h"

namespace {

const uint32_t STRIDE = 48; // wider than the structure, as firmware may report
const uint64_t B = 0x20000000;
const uint64_t MiB = 0x100000, KiB = 0x400;

struct region {
    uint64_t start, pages;
    bool runtime;
};

class runtime_map : public stub_test {
protected:
    std::vector<uint8_t> map;
    std::vector<uint8_t> copies;
    uint32_t count = 99;

    void build(const std::vector<region> &regions)
    {
        map.assign(regions.size() * STRIDE, 0x5a);
        for (size_t i = 0; i < regions.size(); i++) {
            EFI_MEMORY_DESCRIPTOR d = {};
            d.Type = regions[i].runtime ? EfiRuntimeServicesData : EfiBootServicesData;
            d.PhysicalStart = regions[i].start;
            d.VirtualStart = 0x1111;
            d.NumberOfPages = regions[i].pages;
            d.Attribute = regions[i].runtime ? EFI_MEMORY_RUNTIME | 0xf : 0xf;
            memcpy(&map[i * STRIDE], &d, sizeof d);
        }
    }
    EFI_MEMORY_DESCRIPTOR at(const std::vector<uint8_t> &bytes, size_t i) const
    {
        EFI_MEMORY_DESCRIPTOR d;
        memcpy(&d, &bytes[i * STRIDE], sizeof d);
        return d;
    }
    void walk(uint32_t capacity_slots)
    {
        copies.assign((capacity_slots + 1) * STRIDE, 0xee); // one guard slot
        build_runtime_map((EFI_MEMORY_DESCRIPTOR *)map.data(), (uint32_t)map.size(), STRIDE,
                          (EFI_MEMORY_DESCRIPTOR *)copies.data(), &count, capacity_slots * STRIDE);
    }
};

TEST_F(runtime_map, packs_regions_upward_keeping_frame_offsets)
{
    build({
        {0x80000000, 3 * MiB / 4096, true}, // 2 MiB aligned, 3 MiB long
        {0x90000000, 16, false},
        {0x80405000, 3, true},                // 0x5000 into its 64 KiB frame
        {0x80610000, 128 * KiB / 4096, true}, // 64 KiB aligned, not 2 MiB aligned
        {0x80800000, 16, true},               // 2 MiB aligned but shorter than 2 MiB
    });
    walk(8);
    ASSERT_EQ(count, 4u);
    const uint64_t expected[] = {B, B + 3 * MiB + 0x5000, B + 3 * MiB + 64 * KiB,
                                 B + 3 * MiB + 192 * KiB};
    const size_t walked[] = {0, 2, 3, 4};
    for (size_t i = 0; i < 4; i++) {
        SCOPED_TRACE(i);
        EFI_MEMORY_DESCRIPTOR copy = at(copies, i);
        EXPECT_EQ(copy.VirtualStart, expected[i]);
        EXPECT_EQ(copy.PhysicalStart, at(map, walked[i]).PhysicalStart) << "map order kept";
        EXPECT_EQ(at(map, walked[i]).VirtualStart, expected[i]) << "written into the map too";
        EXPECT_EQ(memcmp(&copies[i * STRIDE], &map[walked[i] * STRIDE], STRIDE), 0)
            << "whole descriptor-size records are copied";
    }
    EXPECT_EQ(at(map, 1).VirtualStart, 0x1111u) << "other descriptors are left alone";
    EXPECT_EQ(copies[4 * STRIDE], 0xee);
}

TEST_F(runtime_map, novamap_and_flat_mapping)
{
    const std::vector<region> regions = {{0x80000000, 512, true}, {0x80405000, 3, true}};

    novamap = 1;
    build(regions);
    walk(4);
    EXPECT_EQ(count, 0u) << "nothing copied without a virtual map";
    EXPECT_EQ(at(map, 0).VirtualStart, 0x80000000u);
    EXPECT_EQ(at(map, 1).VirtualStart, 0x80405000u);
    EXPECT_EQ(copies[0], 0xee);

    novamap = 0;
    flat_runtime_mapping = 1;
    build(regions);
    walk(4);
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(at(copies, 0).VirtualStart, 0x80000000u);
    EXPECT_EQ(at(copies, 1).VirtualStart, 0x80405000u);
}

TEST_F(runtime_map, copies_stop_at_the_capacity_but_all_are_counted)
{
    build({{0x80000000, 1, true}, {0x80010000, 1, true}, {0x80020000, 1, true}});
    walk(2);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(at(copies, 1).PhysicalStart, 0x80010000u);
    for (size_t i = 2 * STRIDE; i < copies.size(); i++)
        ASSERT_EQ(copies[i], 0xee) << "nothing written past the capacity";
    EXPECT_EQ(at(map, 2).VirtualStart, B + 0x20000) << "the walked map is still complete";
}

// A stride the map cannot be walked with (0 never advances, a short one
// reads past the last descriptor, an odd one misaligns the fields) walks
// nothing: the map and the copies stay as they were.
TEST_F(runtime_map, unwalkable_strides_walk_nothing)
{
    for (uint32_t stride : {0u, 8u, 39u, 44u}) {
        SCOPED_TRACE(stride);
        build({{0x80000000, 1, true}, {0x80010000, 1, true}});
        const std::vector<uint8_t> before = map;
        copies.assign(4 * STRIDE, 0xee);
        count = 99;
        // Exactly the map's bytes: a short stride would read past them.
        std::vector<uint8_t> walked = map;
        build_runtime_map((EFI_MEMORY_DESCRIPTOR *)walked.data(), (uint32_t)walked.size(), stride,
                          (EFI_MEMORY_DESCRIPTOR *)copies.data(), &count, 4 * STRIDE);
        EXPECT_EQ(count, 0u);
        EXPECT_EQ(walked, before);
        EXPECT_EQ(copies, std::vector<uint8_t>(4 * STRIDE, 0xee));
    }
}

} // namespace
