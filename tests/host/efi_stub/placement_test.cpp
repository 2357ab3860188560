#include <string.h>

#include <string>
#include <vector>

#include "efi_stub/placement.h"
#include "stub_test.h"

namespace {

const uint64_t MiB = 0x100000;

class placement : public stub_test {
protected:
    void set_map(const std::vector<fake_region> &regions) { fw.memory.set_map(regions); }

    // The FreePages calls as {address, pages}.
    std::vector<std::pair<uint64_t, uint64_t>> frees() const
    {
        std::vector<std::pair<uint64_t, uint64_t>> result;
        for (const fake_call &call : fw.calls_of(fake_service::free_pages))
            result.push_back({call.args[0], call.args[1]});
        return result;
    }
};

TEST_F(placement, kernel_base_rounds_down_within_0x3000_else_up)
{
    struct place_case {
        uint32_t offset; // of the free region into its 2 MiB block
        uint32_t kernel_base;
        uint64_t pages_freed_below, pages_freed_above;
        bool info;
    };
    const uint32_t block = 0x80000000;
    // clang-format off
    const place_case cases[] = {
        {0x0000, block, 3, 509, false},
        {0x3000, block, 0, 512, false},
        {0x4000, block + 0x200000, 511, 1, true},
        {0x1ff000, block + 0x200000, 4, 508, true},
    };
    // clang-format on
    log_threshold = 10;
    for (const place_case &c : cases) {
        SCOPED_TRACE("offset " + std::to_string(c.offset));
        fw.calls.clear();
        fw.clear_output();
        uint32_t alloc = block + c.offset;
        set_map({{EfiLoaderCode, 0x70000000, 16}, {EfiConventionalMemory, alloc, 64 * MiB / 4096}});

        uint32_t kernel_dest = 0, reserve_addr = 0, reserve_size = 0;
        ASSERT_EQ(place_kernel_image(&kernel_dest, &reserve_addr, &reserve_size), EFI_SUCCESS);
        EXPECT_EQ(kernel_dest, c.kernel_base + KERNEL_LOAD_OFFSET);
        EXPECT_EQ(reserve_addr, c.kernel_base + 0x3000);
        EXPECT_EQ(reserve_size, 0x2000000u);
        EXPECT_EQ(kernel_dest - reserve_addr, uint32_t(KERNEL_LOAD_OFFSET - KERNEL_RESERVE_OFFSET));

        auto first = fw.calls_of(fake_service::allocate_pages).at(0);
        EXPECT_EQ(first.args[0], AllocateAddress);
        EXPECT_EQ(first.args[1], EfiLoaderData);
        EXPECT_EQ(first.args[2], 0x2200u) << "34 MiB of pages";

        std::vector<std::pair<uint64_t, uint64_t>> expected;
        if (c.pages_freed_below)
            expected.push_back({alloc, c.pages_freed_below});
        expected.push_back({reserve_addr + 32 * MiB, c.pages_freed_above});
        EXPECT_EQ(frees(), expected);
        // Exactly the 32 MiB stay, inside the allocation.
        EXPECT_EQ(fw.memory.allocated_ranges(),
                  (std::vector<std::pair<uint64_t, uint64_t>>{{reserve_addr, 0x2000}}));

        char line[128];
        snprintf(line, sizeof line,
                 "EFI stub: Free memory starts at 0x%x, setting kernel_base to 0x%x\r\n", alloc,
                 c.kernel_base);
        EXPECT_EQ(fw.output_utf8().find(line) != std::string::npos, c.info) << fw.output_utf8();
        snprintf(line, sizeof line, "EFI stub: DEBUG: image addr == 0x%x, reserve_addr == 0x%x\r\n",
                 kernel_dest, reserve_addr);
        EXPECT_NE(fw.output_utf8().find(line), std::string::npos) << fw.output_utf8();

        free_page_span(reserve_size, reserve_addr);
    }
}

TEST_F(placement, failure_prints_and_keeps_outs)
{
    set_map({{EfiConventionalMemory, 0x80000000, 0x21ff}}); // one page short of 34 MiB
    uint32_t kernel_dest = 1, reserve_addr = 2, reserve_size = 3;
    EXPECT_EQ(place_kernel_image(&kernel_dest, &reserve_addr, &reserve_size), EFI_NOT_FOUND);
    EXPECT_EQ(fw.output_utf8(),
              "EFI stub: ERROR: Unable to allocate memory for uncompressed kernel.\r\n");
    EXPECT_EQ(kernel_dest, 1u);
    EXPECT_EQ(reserve_addr, 2u);
    EXPECT_EQ(reserve_size, 3u);
}

TEST_F(placement, lowest_pages_take_the_first_fit_in_map_order)
{
    struct fit_case {
        const char *name;
        std::vector<fake_region> map;
        uint32_t size, align, min;
        EFI_STATUS status;
        uint32_t addr;
        uint64_t pages;
    };
    // clang-format off
    const fit_case cases[] = {
        {"map order, not address order",
         {{EfiConventionalMemory, 0x90000000, 16}, {EfiConventionalMemory, 0x80000000, 16}},
         0x4000, 0x1000, 0, EFI_SUCCESS, 0x90000000, 4},
        {"other types are passed over",
         {{EfiBootServicesData, 0x80000000, 16}, {EfiConventionalMemory, 0x81000000, 16}},
         0x4000, 0x1000, 0, EFI_SUCCESS, 0x81000000, 4},
        {"aligned start leaves too little room",
         {{EfiConventionalMemory, 0x80001000, 16}, {EfiConventionalMemory, 0x82000000, 16}},
         0x10000, 0x10000, 0, EFI_SUCCESS, 0x82000000, 16},
        {"too few pages",
         {{EfiConventionalMemory, 0x80000000, 3}, {EfiConventionalMemory, 0x82000000, 4}},
         0x4000, 0, 0, EFI_SUCCESS, 0x82000000, 4},
        {"min moves the start, rounded up to align",
         {{EfiConventionalMemory, 0x80000000, 64}}, 0x2000, 0x2000, 0x80005001, EFI_SUCCESS,
         0x80006000, 2},
        {"align 0 means 4 KiB, one byte one page",
         {{EfiConventionalMemory, 0x80000000, 64}}, 1, 0, 0x80000001, EFI_SUCCESS, 0x80001000, 1},
        {"align 1 means 4 KiB", {{EfiConventionalMemory, 0x80000000, 64}}, 0x1001, 1, 0x80000fff,
         EFI_SUCCESS, 0x80001000, 2},
        {"nothing fits", {{EfiConventionalMemory, 0x80000000, 3}}, 0x4000, 0, 0, EFI_NOT_FOUND, 0,
         0},
        {"above 4 GiB is never taken",
         {{EfiConventionalMemory, 0x100000000ull, 1024}}, 0x1000, 0, 0, EFI_NOT_FOUND, 0, 0},
        {"a region across 4 GiB is clipped there",
         {{EfiConventionalMemory, 0xffff0000, 256}}, 0x10000, 0, 0, EFI_SUCCESS, 0xffff0000, 16},
        {"a region across 4 GiB without room below",
         {{EfiConventionalMemory, 0xffff0000, 256}}, 0x11000, 0, 0, EFI_NOT_FOUND, 0, 0},
    };
    // clang-format on
    for (const fit_case &c : cases) {
        SCOPED_TRACE(c.name);
        set_map(c.map);
        uint32_t addr = 0x12345678;
        ASSERT_EQ(allocate_lowest_pages(c.size, c.align, &addr, c.min), c.status);
        if (c.status == EFI_SUCCESS) {
            EXPECT_EQ(addr, c.addr);
            EXPECT_EQ(fw.memory.allocated_ranges(),
                      (std::vector<std::pair<uint64_t, uint64_t>>{{c.addr, c.pages}}));
            EXPECT_EQ(fw.memory.regions()[0].type == EfiLoaderData ||
                          fw.memory.regions()[1].type == EfiLoaderData,
                      true);
            fw.boot_services()->FreePages(c.addr, c.pages);
        } else {
            EXPECT_EQ(addr, 0x12345678u);
        }
        EXPECT_TRUE(fw.pool_blocks().empty()) << "the map buffer is freed";
    }
}

TEST_F(placement, refused_candidate_is_skipped_silently)
{
    set_map({{EfiConventionalMemory, 0x80000000, 16}, {EfiConventionalMemory, 0x90000000, 16}});
    fw.fail(fake_service::allocate_pages, EFI_NOT_FOUND);
    uint32_t addr = 0;
    ASSERT_EQ(allocate_lowest_pages(0x1000, 0, &addr, 0), EFI_SUCCESS);
    EXPECT_EQ(addr, 0x90000000u);
    EXPECT_EQ(fw.count(fake_service::get_memory_map), 1u) << "the map is fetched once";
    EXPECT_EQ(fw.output_utf8(), "");
    free_page_span(0x1000, addr);

    fw.fail_always(fake_service::allocate_pages, EFI_OUT_OF_RESOURCES);
    EXPECT_EQ(allocate_lowest_pages(0x1000, 0, &addr, 0), EFI_NOT_FOUND);
}

TEST_F(placement, map_fetch_failure_is_returned)
{
    fw.fail(fake_service::get_memory_map, EFI_DEVICE_ERROR);
    uint32_t addr = 7;
    EXPECT_EQ(allocate_lowest_pages(0x1000, 0, &addr, 0), EFI_DEVICE_ERROR);
    EXPECT_EQ(addr, 7u);
}

TEST_F(placement, pages_below_a_limit)
{
    struct below_case {
        uint32_t size, max;
        uint64_t pages, limit;
    };
    // clang-format off
    const below_case cases[] = {
        {0x1000, 0x50000000, 1, 0x4fffffff},   // on a page boundary: end below it
        {0x1001, 0x50000fff, 2, 0x50000fff},   // the last byte of a page
        {0x200000, 0xffffffff, 0x200, 0xffffffff},
        {0x1000, 0x50000800, 1, 0x4fffffff},   // inside a page: that page excluded
    };
    // clang-format on
    for (const below_case &c : cases) {
        SCOPED_TRACE(std::to_string(c.max));
        fw.calls.clear();
        uint32_t addr = 0;
        ASSERT_EQ(alloc_pages_below(c.size, &addr, c.max), EFI_SUCCESS);
        fake_call call = fw.calls_of(fake_service::allocate_pages).at(0);
        EXPECT_EQ(call.args[0], AllocateMaxAddress);
        EXPECT_EQ(call.args[1], EfiLoaderData);
        EXPECT_EQ(call.args[2], c.pages);
        EXPECT_EQ(call.args[3], c.limit);
        EXPECT_LE(addr + c.pages * 4096 - 1, c.limit);
        free_page_span(c.size, addr);
        EXPECT_EQ(fw.calls_of(fake_service::free_pages).at(0).args[1], c.pages);
    }

    fw.fail(fake_service::allocate_pages, EFI_OUT_OF_RESOURCES);
    uint32_t addr = 9;
    EXPECT_EQ(alloc_pages_below(0x1000, &addr, 0xffffffff), EFI_OUT_OF_RESOURCES);
    EXPECT_EQ(addr, 9u) << "untouched on failure";
}

TEST_F(placement, free_page_span_of_nothing_calls_nothing)
{
    free_page_span(0, 0x40000000);
    EXPECT_EQ(fw.count(fake_service::free_pages), 0u);
}

TEST_F(placement, copy_image_to_new_pages)
{
    uint32_t base = (uint32_t)fake_memory::arena_base();
    set_map({{EfiLoaderCode, base, 4}, {EfiConventionalMemory, base + 0x4000, 60}});
    memcpy((void *)(uintptr_t)base, "image bytes", 12);

    uint32_t slot = base;
    EXPECT_EQ(copy_image_to_new_pages(nullptr, 12, 0x1000, 0, 0, 0), EFI_INVALID_PARAMETER);
    EXPECT_EQ(copy_image_to_new_pages(&slot, 0, 0x1000, 0, 0, 0), EFI_INVALID_PARAMETER);
    EXPECT_EQ(copy_image_to_new_pages(&slot, 12, 0, 0, 0, 0), EFI_INVALID_PARAMETER);
    EXPECT_EQ(copy_image_to_new_pages(&slot, 0x1001, 0x1000, 0, 0, 0), EFI_INVALID_PARAMETER);
    EXPECT_EQ(fw.count(fake_service::allocate_pages), 0u);

    // The preferred place is free.
    ASSERT_EQ(copy_image_to_new_pages(&slot, 12, 0x1000, base + 0x8000, 0, 0), EFI_SUCCESS);
    EXPECT_EQ(slot, base + 0x8000);
    EXPECT_STREQ((const char *)(uintptr_t)slot, "image bytes");

    // Taken now: the lowest fit at or above min.
    uint32_t second = base;
    ASSERT_EQ(copy_image_to_new_pages(&second, 12, 0x2000, base + 0x8000, 0x4000, base + 0x9000),
              EFI_SUCCESS);
    EXPECT_EQ(second, base + 0xc000);
    EXPECT_STREQ((const char *)(uintptr_t)second, "image bytes");
    free_page_span(0x1000, slot);
    free_page_span(0x2000, second);

    fw.fail_always(fake_service::allocate_pages, EFI_OUT_OF_RESOURCES);
    uint32_t third = base;
    EXPECT_EQ(copy_image_to_new_pages(&third, 12, 0x1000, base, 0, 0), EFI_NOT_FOUND);
    EXPECT_EQ(third, base);
    EXPECT_NE(fw.output_utf8().find("ERROR: Failed to allocate usable memory for kernel.\r\n"),
              std::string::npos);
}

} // namespace
