// The whole boot sequence of the EFI application against the fake
// firmware: from the entry to the jump into the decompressor, and the
// clean-up of every failing step.
#include "efi_stub/stub_entry.h"

#include <libfdt.h>
#include <string.h>

#include <set>
#include <string>
#include <vector>

#include "fake_cpu_regs.h"
#include "fake_file_system.h"
#include "fake_load_file2.h"
#include "fake_reentry.h"
#include "fake_variables.h"
#include "stub_test.h"

namespace {

const EFI_GUID MEMRESERVE_TABLE_GUID = {0x888eb0c6, 0x8ede, 0x4ff5, {0xa8, 0xf0, 0x9a, 0xee, 0x5c, 0xb9, 0x77, 0xc2}};
const EFI_GUID EFI_PROPERTIES_TABLE_GUID = {0x880aaca3, 0x4adc, 0x4a04, {0x90, 0x79, 0xb7, 0x47, 0x34, 0x08, 0x25, 0xe5}};
const EFI_GUID EFI_RT_PROPERTIES_TABLE_GUID = {0xeb66918a, 0x7eef, 0x402a, {0x84, 0x2e, 0x93, 0x1d, 0x21, 0xc3, 0x8a, 0xe9}};

std::vector<uint8_t> small_tree(const char *marker)
{
    std::vector<uint8_t> tree(4096);
    EXPECT_EQ(fdt_create_empty_tree(tree.data(), int(tree.size())), 0);
    fdt_setprop_string(tree.data(), 0, "marker", marker);
    fdt_pack(tree.data());
    tree.resize(fdt_totalsize(tree.data()));
    return tree;
}

std::string marker_of(const void *tree)
{
    const char *marker = static_cast<const char *>(fdt_getprop(tree, 0, "marker", nullptr));
    return marker ? marker : "";
}

size_t occurrences(const std::string &text, const std::string &what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        n++;
    return n;
}

class stub_entry_test : public stub_test {
protected:
    fake_variables variables{fw};
    fake_device_paths device_paths{fw}; // no initial RAM disk is offered
    EFI_HANDLE image_handle = fw.new_handle();
    EFI_HANDLE device = fw.new_handle();
    fake_file_system fs{fw, device};
    EFI_LOADED_IMAGE_PROTOCOL image = {};
    std::u16string options;
    std::vector<uint8_t> firmware_tree = small_tree("firmware");
    bool booted = false;

    void SetUp() override
    {
        stub_test::SetUp();
        fake_cpu = fake_cpu_registers();
        fake_reentry = fake_reentry_call();
        image.DeviceHandle = device;
        fw.install_protocol(image_handle, EFI_LOADED_IMAGE_PROTOCOL_GUID, &image);
        fw.add_configuration_table(EFI_DTB_TABLE_GUID, firmware_tree.data());
    }

    void TearDown() override
    {
        if (!booted)
            release_what_the_firmware_keeps();
        stub_test::TearDown();
    }

    EFI_STATUS boot(const std::u16string &command_line)
    {
        options = command_line;
        image.LoadOptions = options.data();
        image.LoadOptionsSize = uint32_t(2 * options.size());
        try {
            return stub_entry(image_handle, fw.system_table());
        } catch (const fake_reentry_taken &) {
            booted = true;
            return EFI_SUCCESS;
        }
    }

    // After a failed boot the installed tables and, after a failed exit
    // from boot services, the final memory map stay allocated; everything
    // else the stub took must be back. Releases those for the leak check.
    void release_what_the_firmware_keeps()
    {
        std::set<void *> tables;
        for (UINTN i = 0; i < fw.system_table()->NumberOfTableEntries; i++)
            tables.insert(fw.system_table()->ConfigurationTable[i].VendorTable);
        std::vector<void *> kept;
        for (const auto &block : fw.pool_blocks())
            if (!tables.count(block.first))
                kept.push_back(block.first);
        EXPECT_LE(kept.size(), fw.memory.exited() ? 0u : 1u) << "pool memory left besides the final map";
        for (const auto &block : std::vector<std::pair<void *, fake_pool_block>>(fw.pool_blocks().begin(),
                                                                               fw.pool_blocks().end()))
            if (block.first != firmware_tree.data())
                fw.free_pool(block.first);
    }
};

TEST_F(stub_entry_test, BootsIntoTheDecompressorWithTheNewTree)
{
    ASSERT_EQ(boot(u"console=ttyAMA0 efi=debug"), EFI_SUCCESS);
    ASSERT_TRUE(fake_reentry.taken);
    EXPECT_TRUE(fw.memory.exited());
    EXPECT_EQ(fake_reentry.kernel_dest & 0x1fffff, 0x8000u) << "2 MiB-aligned base + text offset";

    const void *tree = fake_reentry.tree;
    ASSERT_EQ(fdt_check_header(tree), 0);
    EXPECT_EQ(fake_reentry.tree_size, fdt_totalsize(tree)) << "r2 is the tree's size, host order";
    EXPECT_EQ(marker_of(tree), "firmware");
    const int chosen = fdt_path_offset(tree, "/chosen");
    EXPECT_STREQ(static_cast<const char *>(fdt_getprop(tree, chosen, "bootargs", nullptr)),
                 "console=ttyAMA0 efi=debug");

    const std::string out = fw.output_utf8();
    EXPECT_EQ(out.find("EFI stub: Entering in SVC mode with MMU enabled\r\n"), 0u);
    EXPECT_NE(out.find("EFI stub: Booting Dravo Kernel...\r\n"), std::string::npos);
    EXPECT_NE(out.find("EFI stub: Using DTB from configuration table\r\n"), std::string::npos);

    const auto *cpu = static_cast<const uint32_t *>(fw.configuration_table(CPU_STATE_TABLE_GUID));
    ASSERT_NE(cpu, nullptr);
    EXPECT_EQ(cpu[0], fake_cpu.cpsr);
    EXPECT_EQ(cpu[2], fake_cpu.cpsr) << "exit words written before the jump";
    const auto *memreserve = static_cast<const uint8_t *>(fw.configuration_table(MEMRESERVE_TABLE_GUID));
    ASSERT_NE(memreserve, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(memreserve, memreserve + 16), std::vector<uint8_t>(16, 0));
    EXPECT_EQ(runtime_virtual_base, 0x20000000u);
}

TEST_F(stub_entry_test, WrongSystemTableSignatureReturnsAtOnce)
{
    fw.system_table()->Hdr.Signature ^= 1;
    EXPECT_EQ(boot(u""), EFI_INVALID_PARAMETER);
    EXPECT_EQ(fw.output_utf8(), "");
    EXPECT_EQ(fw.configuration_table(CPU_STATE_TABLE_GUID), nullptr);
}

TEST_F(stub_entry_test, QuietKeepsTheProcessorLineOnly)
{
    ASSERT_EQ(boot(u"quiet"), EFI_SUCCESS);
    const std::string out = fw.output_utf8();
    EXPECT_NE(out.find("Entering in SVC mode"), std::string::npos);
    EXPECT_EQ(out.find("Booting Dravo Kernel"), std::string::npos);
}

TEST_F(stub_entry_test, DtbFilesOnlyWhileSecureBootIsDisabled)
{
    fs.files[u"board.dtb"] = small_tree("file");
    ASSERT_EQ(boot(u"dtb=board.dtb"), EFI_SUCCESS);
    EXPECT_EQ(marker_of(fake_reentry.tree), "file");
    EXPECT_NE(fw.output_utf8().find("EFI stub: Using DTB from command line\r\n"), std::string::npos);
}

TEST_F(stub_entry_test, SecureBootIgnoresDtbOnTheCommandLine)
{
    variables.set(u"SecureBoot", EFI_GLOBAL_VARIABLE_GUID, {1});
    variables.set(u"SetupMode", EFI_GLOBAL_VARIABLE_GUID, {0});
    fs.files[u"board.dtb"] = small_tree("file");
    ASSERT_EQ(boot(u"root=x xdtb=board.dtb"), EFI_SUCCESS);
    EXPECT_EQ(occurrences(fw.output_utf8(), "ERROR: Ignoring DTB from command line.\r\n"), 1u);
    EXPECT_EQ(fs.volumes_opened, 0u) << "no file is read";
    EXPECT_EQ(marker_of(fake_reentry.tree), "firmware");
}

struct properties_case {
    const char *what;
    bool properties_table, rt_table;
    uint32_t rt_supported;
    const char16_t *command_line;
    uint8_t flat, novamap;
};

class stub_entry_properties : public stub_entry_test, public ::testing::WithParamInterface<properties_case> {};

TEST_P(stub_entry_properties, TablesSetTheRuntimeMapping)
{
    const properties_case &c = GetParam();
    uint8_t properties[16] = {0x00, 0x00, 0x01, 0x00, 0x10, 0, 0, 0, 0x01};
    uint8_t rt_properties[8] = {1, 0, 8, 0};
    memcpy(rt_properties + 4, &c.rt_supported, 4);
    if (c.properties_table)
        fw.add_configuration_table(EFI_PROPERTIES_TABLE_GUID, properties);
    if (c.rt_table)
        fw.add_configuration_table(EFI_RT_PROPERTIES_TABLE_GUID, rt_properties);
    ASSERT_EQ(boot(c.command_line), EFI_SUCCESS);
    EXPECT_EQ(flat_runtime_mapping, c.flat);
    EXPECT_EQ(novamap, c.novamap);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, stub_entry_properties,
    ::testing::Values(properties_case{"no_tables", false, false, 0, u"", 0, 0},
                      properties_case{"no_tables_novamap_asked", false, false, 0, u"efi=novamap", 0, 1},
                      properties_case{"non_executable_pe_data", true, false, 0, u"", 1, 0},
                      properties_case{"no_set_virtual_address_map", false, true, 0x3f7f, u"", 0, 1},
                      properties_case{"set_virtual_address_map", false, true, 0x80, u"", 0, 0},
                      properties_case{"table_never_clears_novamap", false, true, 0x3fff, u"efi=novamap", 0, 1}),
    [](const ::testing::TestParamInfo<properties_case> &info) { return std::string(info.param.what); });

class stub_entry_failed_exit : public stub_entry_test, public ::testing::WithParamInterface<bool> {};

TEST_P(stub_entry_failed_exit, ReleasesTheStubsMemoryOnly)
{
    const bool from_file = GetParam();
    fs.files[u"board.dtb"] = small_tree("file");
    fw.fail_always(fake_service::exit_boot_services, EFI_DEVICE_ERROR);
    const std::vector<uint8_t> before = firmware_tree;

    EXPECT_TRUE(EFI_ERROR(boot(from_file ? u"dtb=board.dtb" : u"")));
    EXPECT_FALSE(fake_reentry.taken);
    EXPECT_NE(fw.output_utf8().find("ERROR: Failed to update FDT and exit boot services\r\n"), std::string::npos);
    EXPECT_EQ(firmware_tree, before) << "the firmware's tree is not the stub's to free";
    // The kernel region, the file buffer and the new tree are all back.
    EXPECT_TRUE(fw.memory.allocated_ranges().empty());
}

INSTANTIATE_TEST_SUITE_P(TreeSource, stub_entry_failed_exit, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return std::string(info.param ? "dtb_file" : "firmware_tree");
                         });

TEST_F(stub_entry_test, PlacementFailureReleasesTheCommandLine)
{
    fw.fail_always(fake_service::allocate_pages, EFI_OUT_OF_RESOURCES);
    EXPECT_TRUE(EFI_ERROR(boot(u"console=ttyAMA0")));
    EXPECT_NE(fw.output_utf8().find("EFI stub: ERROR: Failed to relocate kernel\r\n"), std::string::npos);
    EXPECT_TRUE(fw.memory.allocated_ranges().empty());
}

TEST_F(stub_entry_test, RefusedProcessorStopsBeforeTheCommandLine)
{
    fake_cpu.id_mmfr0 = 0x10201104;
    EXPECT_EQ(boot(u"console=ttyAMA0"), EFI_UNSUPPORTED);
    EXPECT_EQ(fw.count(fake_service::handle_protocol), 0u);
}

} // namespace
