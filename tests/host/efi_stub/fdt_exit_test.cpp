/*
 * Covers the last stage of the stub: install_tree_and_exit builds the device tree and leaves boot
 * services, and tree_from_config_table, leave_boot_services and final_map_callback are also tested
 * alone. A full run fetches a first memory map, allocates and builds the tree, fetches the final
 * map, patches it into "/chosen", exits, and hands the runtime regions to SetVirtualAddressMap.
 * Tests inspect the finished tree, the log in fw.calls and the state of fw.memory. Once an exit
 * has been attempted and failed, the final map stays allocated, and the test has to free it with
 * release_final_map().
 */
#include <libfdt.h>
#include <string.h>

#include <string>
#include <vector>

#include "broken_trees.h"
#include "common/byte_order.h"
#include "efi_stub/fdt_build.h"
#include "efi_stub/fdt_exit.h"
#include "stub_test.h"

namespace {

using bytes = std::vector<uint8_t>;

const EFI_HANDLE IMAGE = (EFI_HANDLE)0x1230;
const uint64_t RUNTIME_CODE = 0x30000000, RUNTIME_DATA = 0x30600000;

// Device tree cells are big-endian whatever the host is, so expected values are built as bytes:
// be32(48) is 00 00 00 30.
bytes be32(uint32_t v)
{
    bytes b(4);
    store_be32(b.data(), v);
    return b;
}
bytes be64(uint64_t v)
{
    bytes b(8);
    store_be64(b.data(), v);
    return b;
}

// A property's bytes, or {0xde, 0xad} when the node or property is missing.
bytes prop(const void *tree, const char *path, const char *name)
{
    // A negative offset means that the path was not found. The fallback value is two bytes long,
    // so it cannot equal a be32 or be64 value.
    int node = fdt_path_offset(tree, path);
    int length = 0;
    const void *value = node < 0 ? nullptr : fdt_getprop(tree, node, name, &length);
    if (!value)
        return {0xde, 0xad};
    return bytes((const uint8_t *)value, (const uint8_t *)value + length);
}

// A source tree: reservations, a memory node and a "/chosen" with bootargs.
bytes source_tree(size_t padding_property = 0)
{
    // The buffer starts out roomy because libfdt edits in place. At the end fdt_pack and the
    // resize make the vector exactly as long as the tree's own total size, which lets tests pass
    // size() as the true length and size() - 1 as a truncated one.
    bytes tree(0x10000 + padding_property);
    void *t = tree.data();
    EXPECT_EQ(fdt_create_empty_tree(t, (int)tree.size()), 0);
    fdt_add_mem_rsv(t, 0x80000000, 0x1000);
    fdt_add_mem_rsv(t, 0x90000000, 0x2000);
    int memory = fdt_add_subnode(t, 0, "memory@80000000");
    fdt_setprop_string(t, memory, "device_type", "memory");
    // Adding a node can move the ones already there, so the memory node is finished before this
    // call and its offset is not used afterwards.
    int chosen = fdt_add_subnode(t, 0, "chosen");
    fdt_setprop_string(t, chosen, "bootargs", "from the source");
    if (padding_property) {
        bytes filler(padding_property, 0x11);
        EXPECT_EQ(fdt_setprop(t, 0, "filler", filler.data(), (int)filler.size()), 0);
    }
    fdt_pack(t);
    tree.resize(fdt_totalsize(t));
    return tree;
}

class fdt_exit : public stub_test {
protected:
    uint32_t tree = 0;

    void SetUp() override
    {
        stub_test::SetUp();
        // The arena is the only conventional memory below 4 GiB, so the tree has to come from
        // there. The runtime regions are 16 pages (64 KiB) and 512 pages (2 MiB); their different
        // sizes matter for the alignment of virtual addresses.
        const uint64_t arena = fake_memory::arena_base();
        fw.memory.set_map({
            {EfiConventionalMemory, arena, fake_memory::arena_size() / 4096},
            {EfiRuntimeServicesCode, RUNTIME_CODE, 16, EFI_MEMORY_RUNTIME},
            {EfiBootServicesData, 0x31000000, 16},
            {EfiRuntimeServicesData, RUNTIME_DATA, 512, EFI_MEMORY_RUNTIME},
            // Above 4 GiB: not backed, and never the tree's place.
            {EfiConventionalMemory, 0x100000000ull, 0x10000},
        });
    }

    // The stub keeps the address in 32 bits; widening it through uintptr_t makes it a host
    // pointer.
    void *new_tree() const { return (void *)(uintptr_t)tree; }

    // The defaults describe the plainest boot: no source, so an empty tree is created, and an
    // initrd size of 0, so no initrd properties are written.
    EFI_STATUS install(const char *cmdline = "console=ttyAMA0", const void *source = nullptr,
                       uint32_t source_size = 0, uint64_t initrd_addr = 0, uint64_t initrd_size = 0)
    {
        return install_tree_and_exit(IMAGE, &tree, initrd_addr, initrd_size, cmdline, source,
                                     source_size);
    }

    // The buffer that the last GetMemoryMap filled: the final map.
    EFI_MEMORY_DESCRIPTOR *final_map() const
    {
        // Index 1 is the buffer parameter of GetMemoryMap.
        return (EFI_MEMORY_DESCRIPTOR *)(uintptr_t)fw.calls_of(fake_service::get_memory_map)
            .back()
            .args[1];
    }
    // VirtualStart of the final map's descriptor for a physical start.
    uint64_t final_virtual(uint64_t physical) const
    {
        const uint8_t *map = (const uint8_t *)final_map();
        // The step is the firmware's descriptor size, 48 here, not the 40 bytes of the structure.
        // Stepping by sizeof would misread each descriptor after the first.
        for (size_t i = 0; i < fw.memory.regions().size(); i++) {
            EFI_MEMORY_DESCRIPTOR d;
            memcpy(&d, map + i * fw.memory.descriptor_size, sizeof d);
            if (d.PhysicalStart == physical)
                return d.VirtualStart;
        }
        ADD_FAILURE() << "no descriptor at " << physical;
        return ~0ull;
    }
    // A failed exit leaves the final map allocated; release it for the leak check.
    void release_final_map()
    {
        // Exactly one block may remain, which also shows that the first map has been freed.
        ASSERT_EQ(fw.pool_blocks().size(), 1u);
        fw.boot_services()->FreePool(fw.pool_blocks().begin()->first);
    }
};

TEST_F(fdt_exit, empty_tree_with_chosen_properties_and_the_final_map)
{
    ASSERT_EQ(install(), EFI_SUCCESS);
    EXPECT_TRUE(fw.memory.exited());
    EXPECT_EQ(fw.output_utf8(), "EFI stub: Exiting boot services...\r\n");

    // 2 MiB of loader-data pages below 4 GiB.
    fake_call pages = fw.calls_of(fake_service::allocate_pages).at(0);
    EXPECT_EQ(pages.args[0], AllocateMaxAddress);
    EXPECT_EQ(pages.args[1], EfiLoaderData);
    EXPECT_EQ(pages.args[2], 0x200u);
    EXPECT_EQ(pages.args[3], 0xffffffffu);
    EXPECT_GE(tree, fake_memory::arena_base());

    void *t = new_tree();
    ASSERT_EQ(fdt_check_header(t), 0);
    EXPECT_LT(fdt_totalsize(t), 0x1000u) << "packed";
    EXPECT_EQ(fdt_num_mem_rsv(t), 0);
    EXPECT_EQ(prop(t, "/", "#address-cells"), be32(2));
    EXPECT_EQ(prop(t, "/", "#size-cells"), be32(2));
    // An array rather than a pointer, so that sizeof counts the terminator: the property holds 15
    // characters and a NUL.
    const char bootargs[] = "console=ttyAMA0";
    EXPECT_EQ(prop(t, "/chosen", "bootargs"), bytes(bootargs, bootargs + sizeof bootargs));
    EXPECT_EQ(prop(t, "/chosen", "dravo,uefi-system-table"), be64((uintptr_t)fw.system_table()));
    EXPECT_EQ(prop(t, "/chosen", "dravo,uefi-mmap-start"), be64((uintptr_t)final_map()));
    EXPECT_EQ(prop(t, "/chosen", "dravo,uefi-mmap-size"),
              be32(uint32_t(fw.memory.regions().size() * 48)));
    EXPECT_EQ(prop(t, "/chosen", "dravo,uefi-mmap-desc-size"), be32(48));
    EXPECT_EQ(prop(t, "/chosen", "dravo,uefi-mmap-desc-ver"), be32(1));
    EXPECT_EQ(prop(t, "/chosen", "dravo,initrd-start"), bytes({0xde, 0xad}));

    // The runtime services got the two runtime regions, packed from 0x20000000.
    ASSERT_EQ(fw.memory.virtual_map_calls.size(), 1u);
    const fake_virtual_map_call &vm = fw.memory.virtual_map_calls[0];
    EXPECT_EQ(vm.map_size, 2 * 48u);
    ASSERT_EQ(vm.descriptors.size(), 2u);
    // The first region occupies 0x20000000 to 0x2000ffff. The next free address would be
    // 0x20010000, but a region of 2 MiB is moved up to the next 2 MiB boundary, 0x20200000.
    EXPECT_EQ(vm.descriptors[0].PhysicalStart, RUNTIME_CODE);
    EXPECT_EQ(vm.descriptors[0].VirtualStart, 0x20000000u);
    EXPECT_EQ(vm.descriptors[1].PhysicalStart, RUNTIME_DATA);
    EXPECT_EQ(vm.descriptors[1].VirtualStart, 0x20200000u) << "2 MiB region, 2 MiB aligned";
    EXPECT_EQ(final_virtual(RUNTIME_DATA), 0x20200000u) << "the kernel's map agrees";
}

TEST_F(fdt_exit, source_tree_is_copied_and_reservations_emptied)
{
    bytes source = source_tree();
    // The initrd range crosses 4 GiB on purpose: 0xfff00000 + 0x200000 = 0x100100000, which a
    // 32-bit sum would cut to 0x00100000.
    ASSERT_EQ(install("", source.data(), (uint32_t)source.size(), 0xfff00000, 0x200000),
              EFI_SUCCESS);
    void *t = new_tree();
    EXPECT_EQ(fdt_num_mem_rsv(t), 0);
    const char kept[] = "from the source";
    EXPECT_EQ(prop(t, "/chosen", "bootargs"), bytes(kept, kept + sizeof kept))
        << "an empty command line leaves the source's bootargs";
    EXPECT_EQ(prop(t, "/memory@80000000", "device_type"), bytes({'m', 'e', 'm', 'o', 'r', 'y', 0}));
    EXPECT_EQ(prop(t, "/", "#address-cells"), bytes({0xde, 0xad})) << "only new trees get cells";
    EXPECT_EQ(prop(t, "/chosen", "dravo,initrd-start"), be64(0xfff00000));
    EXPECT_EQ(prop(t, "/chosen", "dravo,initrd-end"), be64(0x100100000ull))
        << "the 64-bit sum carries into the high half";
}

TEST_F(fdt_exit, no_initrd_properties_for_size_zero)
{
    // The size alone decides: a non-zero address with size 0 writes neither initrd property. A
    // null command line adds no bootargs to the new tree.
    ASSERT_EQ(install(nullptr, nullptr, 0, 0x48000000, 0), EFI_SUCCESS);
    EXPECT_EQ(prop(new_tree(), "/chosen", "dravo,initrd-start"), bytes({0xde, 0xad}));
    EXPECT_EQ(prop(new_tree(), "/chosen", "dravo,initrd-end"), bytes({0xde, 0xad}));
    EXPECT_EQ(prop(new_tree(), "/chosen", "bootargs"), bytes({0xde, 0xad}));
}

TEST_F(fdt_exit, tree_failures_release_the_tree_and_the_first_map)
{
    bytes good = source_tree();
    bytes garbage(64, 0x42);
    // The filler property alone is 2 MiB, so the tree cannot fit into its 0x200 pages. Its row
    // passes a size of 0, which is not compared with the tree's own size, and so no truncation
    // message is expected.
    bytes too_big = source_tree(0x200000);
    bytes negative_length = source_tree();
    // As a signed 32-bit length 0xfffffff4 is -12.
    set_property_length(negative_length, "/chosen", "bootargs", 0xfffffff4);
    bytes unterminated = source_tree();
    unterminate_reservations(unterminated);
    struct tree_case {
        const char *name;
        const void *source;
        uint32_t source_size;
        std::string messages;
    };
    const std::string construct = "EFI stub: ERROR: Unable to construct new device tree.\r\n";
    // The expected messages also fix the order of the checks. The last tree is both one byte short
    // and damaged, and only the truncation is reported, so the length is compared before the
    // contents are walked.
    const tree_case cases[] = {
        {"header not valid", garbage.data(), 64,
         "EFI stub: ERROR: Device Tree header not valid!\r\n" + construct},
        {"one byte short", good.data(), (uint32_t)good.size() - 1,
         "EFI stub: ERROR: Truncated device tree! foo!\r\n" + construct},
        {"larger than 2 MiB", too_big.data(), 0, construct},
        // Sound headers over contents that libfdt cannot walk or copy.
        {"negative property length", negative_length.data(), (uint32_t)negative_length.size(),
         "EFI stub: ERROR: Device Tree header not valid!\r\n" + construct},
        {"reservation map without its end", unterminated.data(), (uint32_t)unterminated.size(),
         "EFI stub: ERROR: Device Tree header not valid!\r\n" + construct},
        {"truncated before its damage", negative_length.data(),
         (uint32_t)negative_length.size() - 1,
         "EFI stub: ERROR: Truncated device tree! foo!\r\n" + construct},
    };
    for (const tree_case &c : cases) {
        SCOPED_TRACE(c.name);
        fw.clear_output();
        EXPECT_EQ(install("x", c.source, c.source_size), EFI_LOAD_ERROR);
        // The exit message comes before the tree is built, so it appears even though boot services
        // are never left.
        EXPECT_EQ(fw.output_utf8(), "EFI stub: Exiting boot services...\r\n" + c.messages);
        EXPECT_TRUE(fw.memory.allocated_ranges().empty());
        EXPECT_TRUE(fw.pool_blocks().empty());
    }
    // The count runs over all the cases: a tree that cannot be built stops the boot before any
    // exit attempt.
    EXPECT_EQ(fw.count(fake_service::exit_boot_services), 0u);
}

TEST_F(fdt_exit, failures_release_the_tree_before_the_first_map)
{
    bytes garbage(64, 0x42);
    // The two rows reach the release code from different points: garbage fails while the tree is
    // built, and a null source builds an empty tree that then fails at the exit.
    const struct {
        const char *name;
        const void *source;
    } cases[] = {{"tree build", garbage.data()}, {"exit", nullptr}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        fw.calls.clear();
        if (!c.source)
            fw.fail(fake_service::exit_boot_services, EFI_DEVICE_ERROR);
        EXPECT_EQ(install("x", c.source, c.source ? 64 : 0), EFI_LOAD_ERROR);
        // Only the two releasing services are kept, in call order: free_pages stands for the tree
        // and free_pool for the first map.
        std::vector<fake_service> releases;
        for (const fake_call &call : fw.calls)
            if (call.service == fake_service::free_pages || call.service == fake_service::free_pool)
                releases.push_back(call.service);
        // The list was collected before release_final_map() runs, so the test's own FreePool does
        // not show up in the comparison below.
        if (!c.source) {
            // The final map of the failed exit stays; only the tree and the
            // first map are owed.
            ASSERT_EQ(releases.size(), 2u);
            release_final_map();
        }
        EXPECT_EQ(releases,
                  (std::vector<fake_service>{fake_service::free_pages, fake_service::free_pool}));
    }
}

TEST_F(fdt_exit, failures_before_the_tree)
{
    // A failure of the first map fetch is returned unchanged, while later failures all come back
    // as EFI_LOAD_ERROR.
    fw.fail(fake_service::get_memory_map, EFI_DEVICE_ERROR);
    EXPECT_EQ(install(), EFI_DEVICE_ERROR);
    EXPECT_EQ(fw.output_utf8(), "EFI stub: ERROR: Unable to retrieve UEFI memory map.\r\n");

    fw.clear_output();
    fw.fail(fake_service::allocate_pages, EFI_OUT_OF_RESOURCES);
    // A recognizable value, to show that a failed allocation leaves the caller's address alone.
    tree = 0x77;
    EXPECT_EQ(install(), EFI_LOAD_ERROR);
    EXPECT_EQ(fw.output_utf8(),
              "EFI stub: Exiting boot services...\r\n"
              "EFI stub: ERROR: Unable to allocate memory for new device tree.\r\n");
    EXPECT_EQ(tree, 0x77u);
    EXPECT_TRUE(fw.pool_blocks().empty());
}

TEST_F(fdt_exit, stale_key_once_retries_into_the_same_buffer)
{
    // The map changes once just before the exit, so the key from the final fetch is out of date
    // and the first ExitBootServices is refused.
    fw.memory.change_map_before_exit(1);
    ASSERT_EQ(install(), EFI_SUCCESS);
    EXPECT_EQ(fw.count(fake_service::exit_boot_services), 2u);

    // The retry fetched into the buffer of the failed attempt, allocating nothing.
    std::vector<fake_call> fetches = fw.calls_of(fake_service::get_memory_map);
    // There are at least three fetches: the first map, the final map and the retry. The last two
    // must name the same buffer.
    ASSERT_GE(fetches.size(), 3u);
    EXPECT_EQ(fetches.back().args[1], fetches[fetches.size() - 2].args[1]);
    // Finds the refused exit, since allocations before it are legitimate. After it a pool
    // allocation would change the memory map again and make the new key stale as well.
    size_t first_exit = 0;
    for (size_t i = 0; i < fw.calls.size(); i++)
        if (fw.calls[i].service == fake_service::exit_boot_services) {
            first_exit = i;
            break;
        }
    for (size_t i = first_exit; i < fw.calls.size(); i++)
        EXPECT_NE(fw.calls[i].service, fake_service::allocate_pool);

    // Patched again: the properties describe the grown map.
    EXPECT_EQ(prop(new_tree(), "/chosen", "dravo,uefi-mmap-size"),
              be32(uint32_t(fw.memory.regions().size() * 48)));
    // Only the second walk's runtime descriptors.
    ASSERT_EQ(fw.memory.virtual_map_calls.size(), 1u);
    // The runtime list is rebuilt from its start on the retry. If the second walk added to the
    // first, there would be four descriptors and the addresses would not begin at 0x20000000
    // again.
    EXPECT_EQ(fw.memory.virtual_map_calls[0].descriptors.size(), 2u);
    EXPECT_EQ(fw.memory.virtual_map_calls[0].descriptors[0].VirtualStart, 0x20000000u);
}

TEST_F(fdt_exit, stale_key_twice_fails_and_keeps_only_the_final_map)
{
    // Both attempts meet a changed map. The loop stops after the second, so firmware whose map
    // keeps changing cannot hold the boot forever.
    fw.memory.change_map_before_exit(2);
    EXPECT_EQ(install(), EFI_LOAD_ERROR);
    EXPECT_FALSE(fw.memory.exited());
    EXPECT_EQ(fw.count(fake_service::exit_boot_services), 2u) << "no third attempt";
    EXPECT_EQ(fw.output_utf8(), "EFI stub: Exiting boot services...\r\n"
                                "EFI stub: ERROR: Exit boot services failed.\r\n");
    EXPECT_TRUE(fw.memory.allocated_ranges().empty()) << "the tree is released";
    EXPECT_TRUE(fw.memory.virtual_map_calls.empty());
    release_final_map();
}

TEST_F(fdt_exit, other_exit_failures_are_not_retried)
{
    // Only a stale key is worth a new fetch; any other error ends the loop after one attempt.
    fw.fail(fake_service::exit_boot_services, EFI_DEVICE_ERROR);
    EXPECT_EQ(install(), EFI_LOAD_ERROR);
    EXPECT_EQ(fw.count(fake_service::exit_boot_services), 1u);
    release_final_map();
}

struct vamap_case {
    const char *name;
    uint8_t novamap, flat;
    bool fail_call;
    // Virtual map calls that the memory model is expected to record; one that is made to fail
    // leaves no record.
    size_t calls;
    uint64_t code_virtual; // in the kernel's map
};

class fdt_exit_vamap : public fdt_exit, public ::testing::WithParamInterface<vamap_case> {};

TEST_P(fdt_exit_vamap, virtual_map_choices)
{
    const vamap_case &c = GetParam();
    novamap = c.novamap;
    flat_runtime_mapping = c.flat;
    if (c.fail_call)
        fw.fail(fake_service::set_virtual_address_map, EFI_UNSUPPORTED);
    // The install succeeds in all three cases. Boot services are already gone when
    // SetVirtualAddressMap fails, so the failure only shows as a virtual address of 0 in the
    // kernel's map.
    ASSERT_EQ(install(), EFI_SUCCESS);
    EXPECT_EQ(fw.memory.virtual_map_calls.size(), c.calls);
    // Only the flat case gets here, and it passes the physical address as the virtual one.
    if (c.calls) {
        EXPECT_EQ(fw.memory.virtual_map_calls[0].descriptors[0].VirtualStart, RUNTIME_CODE);
    }
    EXPECT_EQ(final_virtual(RUNTIME_CODE), c.code_virtual);
    EXPECT_EQ(fw.output_utf8(), "EFI stub: Exiting boot services...\r\n") << "nothing printed";
}

INSTANTIATE_TEST_SUITE_P(cases, fdt_exit_vamap,
                         ::testing::Values(vamap_case{"novamap", 1, 0, false, 0, RUNTIME_CODE},
                                           vamap_case{"flat", 0, 1, false, 1, RUNTIME_CODE},
                                           vamap_case{"call_fails", 0, 0, true, 0, 0}),
                         [](const ::testing::TestParamInfo<vamap_case> &info) {
                             // The string becomes part of the test's name, so it must be unique
                             // and made of letters, digits and underscores.
                             return std::string(info.param.name);
                         });

// Grows the map by many runtime regions when the tree's pages are taken,
// after the first map was fetched.
EFI_STATUS EFIAPI allocate_pages_and_grow(EFI_ALLOCATE_TYPE type, EFI_MEMORY_TYPE memory_type,
                                          UINTN pages, EFI_PHYSICAL_ADDRESS *memory)
{
    // The services table holds plain function pointers, which cannot carry the fixture, so the
    // model is reached through the current firmware instance.
    fake_memory &memory_model = fake_firmware::current().memory;
    std::vector<fake_region> regions = memory_model.regions();
    // The regions are single pages 0x10000 apart, so they never touch; the last one starts at
    // 0x38000000 + 39 * 0x10000 = 0x38270000.
    for (uint64_t i = 0; i < 40; i++)
        regions.push_back(
            {EfiRuntimeServicesData, 0x38000000 + i * 0x10000, 1, EFI_MEMORY_RUNTIME});
    memory_model.set_map(regions);
    return memory_model.allocate_pages(type, memory_type, pages, memory);
}

TEST_F(fdt_exit, more_runtime_regions_than_the_first_map_holds)
{
    // The final map now has 42 runtime regions, more than the list sized from the first map can
    // take. The boot continues without a virtual map, and even a region that would have fitted,
    // such as the runtime code, gets the address 0.
    fw.boot_services()->AllocatePages = allocate_pages_and_grow;
    ASSERT_EQ(install(), EFI_SUCCESS);
    EXPECT_TRUE(fw.memory.virtual_map_calls.empty()) << "no partial virtual map";
    EXPECT_EQ(final_virtual(RUNTIME_CODE), 0u);
    EXPECT_EQ(final_virtual(0x38000000 + 39 * 0x10000), 0u);
}

TEST_F(fdt_exit, pci_dma_stops_before_the_final_fetch)
{
    disable_early_pci_dma = 1;
    // The command value 0x0004 is the PCI bus master bit; clearing it stops the bridge from
    // passing on DMA.
    fake_pci_function &bridge = fw.pci.add(0, 0x0604, 0x0004);
    ASSERT_EQ(install(), EFI_SUCCESS);
    EXPECT_EQ(bridge.command(), 0u);
    // Both indexes end at the last matching call. The PCI writes must come before the last fetch,
    // because firmware calls made after it could change the map and outdate its key.
    size_t write = 0, last_fetch = 0;
    for (size_t i = 0; i < fw.calls.size(); i++) {
        if (fw.calls[i].service == fake_service::pci_write)
            write = i;
        if (fw.calls[i].service == fake_service::get_memory_map)
            last_fetch = i;
    }
    EXPECT_LT(write, last_fetch);
}

TEST_F(fdt_exit, no_pci_work_unless_asked)
{
    fake_pci_function &bridge = fw.pci.add(0, 0x0604, 0x0004);
    ASSERT_EQ(install(), EFI_SUCCESS);
    EXPECT_EQ(bridge.command(), 0x0004u);
    // Without the option the PCI devices are not even looked up.
    EXPECT_EQ(fw.count(fake_service::locate_handle), 0u);
}

TEST_F(fdt_exit, config_table_tree)
{
    // The 5 is a marker: size is written only when a tree is returned, so it survives every
    // refusal below. Having no table at all is not an error and prints nothing.
    uint32_t size = 5;
    EXPECT_EQ(tree_from_config_table(&size), nullptr);
    EXPECT_EQ(fw.output_utf8(), "");

    bytes garbage(64, 0);
    fw.add_configuration_table(EFI_DTB_TABLE_GUID, garbage.data());
    EXPECT_EQ(tree_from_config_table(&size), nullptr);
    EXPECT_EQ(size, 5u);
    EXPECT_EQ(fw.output_utf8(),
              "EFI stub: ERROR: Invalid header detected on UEFI supplied FDT, ignoring ...\r\n");

    // Damage behind a sound header is ignored the same way.
    bytes negative_length = source_tree();
    set_property_length(negative_length, "/memory@80000000", "device_type", 0xfffffff4);
    bytes unterminated = source_tree();
    unterminate_reservations(unterminated);
    for (bytes *damaged : {&negative_length, &unterminated}) {
        fw.clear_output();
        // Installing under a GUID that is already present replaces the pointer, so the table holds
        // one tree at a time.
        fw.install_configuration_table(&EFI_DTB_TABLE_GUID, damaged->data());
        EXPECT_EQ(tree_from_config_table(&size), nullptr);
        EXPECT_EQ(size, 5u);
        EXPECT_EQ(
            fw.output_utf8(),
            "EFI stub: ERROR: Invalid header detected on UEFI supplied FDT, ignoring ...\r\n");
    }

    bytes good = source_tree();
    fw.install_configuration_table(&EFI_DTB_TABLE_GUID, good.data());
    EXPECT_EQ(tree_from_config_table(&size), good.data());
    // The size comes from the tree itself and equals the vector's length because source_tree()
    // trims the buffer.
    EXPECT_EQ(size, good.size());
}

// The callback and the exit loop on their own.
class exit_loop : public fdt_exit {
protected:
    EFI_MEMORY_DESCRIPTOR *map = nullptr;
    uint32_t map_size = 0, desc_size = 0, desc_ver = 0, map_key = 0, buff_size = 0;
    // Holds the addresses of the fields above, so whatever the loop stores through the request can
    // be read directly from the fixture.
    map_request request{&map, &map_size, &desc_size, &desc_ver, &map_key, &buff_size};
};

struct callback_script {
    unsigned calls = 0;
    // The default is a call number that no test reaches, so the callback always succeeds.
    unsigned fail_at = ~0u;
};

EFI_STATUS scripted_callback(const map_request *, void *context)
{
    callback_script *script = (callback_script *)context;
    // The count is compared before it is raised: a fail_at of 0 fails the first call and 1 the
    // second.
    return script->calls++ == script->fail_at ? EFI_ABORTED : EFI_SUCCESS;
}

TEST_F(exit_loop, first_callback_failure_frees_the_map)
{
    callback_script script;
    script.fail_at = 0;
    // No exit has been attempted yet, so the pool can still be used and the loop frees the map
    // itself.
    EXPECT_EQ(leave_boot_services(IMAGE, &request, &script, scripted_callback), EFI_ABORTED);
    EXPECT_EQ(fw.count(fake_service::exit_boot_services), 0u);
    EXPECT_TRUE(fw.pool_blocks().empty());
}

TEST_F(exit_loop, second_callback_failure_keeps_the_map)
{
    callback_script script;
    script.fail_at = 1;
    // The callback runs a second time only after a refused exit, so the map has to change once for
    // fail_at to be reached. From that point the loop no longer frees the map.
    fw.memory.change_map_before_exit(1);
    EXPECT_EQ(leave_boot_services(IMAGE, &request, &script, scripted_callback), EFI_ABORTED);
    EXPECT_EQ(fw.count(fake_service::exit_boot_services), 1u);
    release_final_map();
}

TEST_F(exit_loop, refetch_failure_is_returned)
{
    callback_script script;
    fw.memory.change_map_before_exit(1);
    // The 1 lets the first fetch through, so the failure hits the one that follows the refused
    // exit. The callback must not run on a map that was not fetched, hence the single call.
    fw.fail(fake_service::get_memory_map, EFI_BUFFER_TOO_SMALL, 1);
    EXPECT_EQ(leave_boot_services(IMAGE, &request, &script, scripted_callback),
              EFI_BUFFER_TOO_SMALL);
    EXPECT_EQ(script.calls, 1u);
    release_final_map();
}

TEST_F(exit_loop, callback_needs_chosen_and_placeholders_of_the_final_widths)
{
    ASSERT_EQ(fetch_memory_map(&request), EFI_SUCCESS);
    // The list of runtime descriptors gets as much room as the whole map buffer, so both regions
    // fit.
    bytes runtime(buff_size);
    uint32_t count = 0;
    bytes t(0x1000);
    ASSERT_EQ(fdt_create_empty_tree(t.data(), (int)t.size()), 0);
    exit_context context = {(EFI_MEMORY_DESCRIPTOR *)runtime.data(), &count, t.data(),
                            (uint32_t)runtime.size()};
    // The callback walks the map before it touches the tree, so the list is complete even though
    // the patching fails.
    EXPECT_EQ(final_map_callback(&request, &context), EFI_LOAD_ERROR) << "no /chosen";
    EXPECT_EQ(count, 2u) << "the runtime map was built all the same";

    int chosen = fdt_add_subnode(t.data(), 0, "chosen");
    // The callback overwrites existing values in place, so each placeholder must already have its
    // final width: 8 bytes for the map's address and 4 for the others. Changing properties leaves
    // the offset in chosen valid, since the node itself does not move.
    const uint8_t ff[8] = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff};
    fdt_setprop(t.data(), chosen, "dravo,uefi-mmap-start", ff, 8);
    fdt_setprop(t.data(), chosen, "dravo,uefi-mmap-size", ff, 4);
    fdt_setprop(t.data(), chosen, "dravo,uefi-mmap-desc-size", ff, 8); // wrong width
    fdt_setprop(t.data(), chosen, "dravo,uefi-mmap-desc-ver", ff, 4);
    EXPECT_EQ(final_map_callback(&request, &context), EFI_LOAD_ERROR);
    // Setting the property again narrows it from 8 bytes to 4, the only change needed for the
    // callback to succeed.
    fdt_setprop(t.data(), chosen, "dravo,uefi-mmap-desc-size", ff, 4);
    EXPECT_EQ(final_map_callback(&request, &context), EFI_SUCCESS);
    EXPECT_EQ(prop(t.data(), "/chosen", "dravo,uefi-mmap-desc-ver"), be32(1));
    // The callback does not own the map, so the test frees what fetch_memory_map allocated.
    fw.boot_services()->FreePool(map);
}

} // namespace
