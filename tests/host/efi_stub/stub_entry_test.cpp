// The whole boot sequence of the EFI application against the fake
// firmware: from the entry to the jump into the decompressor, and the
// clean-up of every failing step.
#include "efi_stub/stub_entry.h"
#include "image/layout.h"

#include <libfdt.h>
#include <string.h>

#include <string>
#include <vector>

#include "broken_trees.h"
#include "fake_image_layout.h"
#include "stub_entry_fixture.h"

namespace {

const EFI_GUID EFI_PROPERTIES_TABLE_GUID = {
    0x880aaca3, 0x4adc, 0x4a04, {0x90, 0x79, 0xb7, 0x47, 0x34, 0x08, 0x25, 0xe5}};
const EFI_GUID EFI_RT_PROPERTIES_TABLE_GUID = {
    0xeb66918a, 0x7eef, 0x402a, {0x84, 0x2e, 0x93, 0x1d, 0x21, 0xc3, 0x8a, 0xe9}};

TEST_F(stub_entry_test, BootsIntoTheDecompressorWithTheNewTree)
{
    // These are assertions because the checks below read the tree handed over, which means nothing
    // without a jump.
    ASSERT_EQ(boot(u"console=ttyAMA0 efi=debug"), EFI_SUCCESS);
    ASSERT_TRUE(fake_reentry.taken);
    EXPECT_TRUE(fw.memory.exited());
    EXPECT_EQ(fake_reentry.kernel_dest & 0x1fffff, uint32_t(KERNEL_LOAD_OFFSET))
        << "2 MiB-aligned base + text offset";

    const void *tree = fake_reentry.tree;
    ASSERT_EQ(fdt_check_header(tree), 0);
    EXPECT_EQ(fake_reentry.tree_size, fdt_totalsize(tree)) << "r2 is the tree's size, host order";
    EXPECT_EQ(marker_of(tree), "firmware");
    const int chosen = fdt_path_offset(tree, "/chosen");
    EXPECT_STREQ(static_cast<const char *>(fdt_getprop(tree, chosen, "bootargs", nullptr)),
                 "console=ttyAMA0 efi=debug");

    const std::string out = fw.output_utf8();
    // Position 0 means that nothing may be printed before this line. The two lines after it may
    // stand anywhere.
    EXPECT_EQ(out.find("EFI stub: Entering in SVC mode with MMU enabled\r\n"), 0u);
    EXPECT_NE(out.find("EFI stub: Booting Dravo Kernel...\r\n"), std::string::npos);
    EXPECT_NE(out.find("EFI stub: Using DTB from configuration table\r\n"), std::string::npos);

    const auto *cpu = static_cast<const uint32_t *>(fw.configuration_table(CPU_STATE_TABLE_GUID));
    ASSERT_NE(cpu, nullptr);
    EXPECT_EQ(cpu[0], fake_cpu.cpsr);
    EXPECT_EQ(cpu[2], fake_cpu.cpsr) << "exit words written before the jump";
    const auto *memreserve = static_cast<const uint8_t *>(
        fw.configuration_table(MEMRESERVE_TABLE_GUID));
    ASSERT_NE(memreserve, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(memreserve, memreserve + 16), std::vector<uint8_t>(16, 0));
    EXPECT_EQ(runtime_virtual_base, 0x20000000u);
}

// One flipped bit is enough to be refused. The empty output and the absent processor state table
// show that the entry gives up before it uses the system table for anything visible.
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

// No SecureBoot variable is set here, and that counts as disabled. The marker proves that the
// file's tree took the place of the firmware's, which is still on offer.
TEST_F(stub_entry_test, DtbFilesOnlyWhileSecureBootIsDisabled)
{
    fs.files[u"board.dtb"] = small_tree("file");
    ASSERT_EQ(boot(u"dtb=board.dtb"), EFI_SUCCESS);
    EXPECT_EQ(marker_of(fake_reentry.tree), "file");
    EXPECT_NE(fw.output_utf8().find("EFI stub: Using DTB from command line\r\n"),
              std::string::npos);
    EXPECT_EQ(fw.output_utf8().find("Ignoring DTB"), std::string::npos);
}

TEST_F(stub_entry_test, SecureBootIgnoresDtbOnTheCommandLine)
{
    // SecureBoot at 1 together with SetupMode at 0 is the state in which secure boot is enforced.
    variables.set(u"SecureBoot", EFI_GLOBAL_VARIABLE_GUID, {1});
    variables.set(u"SetupMode", EFI_GLOBAL_VARIABLE_GUID, {0});
    fs.files[u"board.dtb"] = small_tree("file");
    // The option is spelled "xdtb=" on purpose: the message still appears, so "dtb=" is looked for
    // anywhere in the line and not only at the start of a word.
    ASSERT_EQ(boot(u"root=x xdtb=board.dtb"), EFI_SUCCESS);
    EXPECT_EQ(occurrences(fw.output_utf8(), "ERROR: Ignoring DTB from command line.\r\n"), 1u);
    EXPECT_EQ(fs.volumes_opened, 0u) << "no file is read";
    EXPECT_EQ(marker_of(fake_reentry.tree), "firmware");
}

// rt_supported matters only when rt_table is set. The last two fields are the values expected in
// flat_runtime_mapping and novamap after the boot.
struct properties_case {
    const char *what;
    bool properties_table, rt_table;
    uint32_t rt_supported;
    const char16_t *command_line;
    uint8_t flat, novamap;
};

class stub_entry_properties : public stub_entry_test,
                              public ::testing::WithParamInterface<properties_case> {};

TEST_P(stub_entry_properties, TablesSetTheRuntimeMapping)
{
    const properties_case &c = GetParam();
    // Both tables are local arrays that are gone when TearDown() runs. The leak check can still
    // walk the table list because it compares the addresses and does not read through them.
    uint8_t properties[16] = {0x00, 0x00, 0x01, 0x00, 0x10, 0, 0, 0, 0x01};
    uint8_t rt_properties[8] = {1, 0, 8, 0};
    // The mask goes to offset 4 in host byte order and fills the rest of the 8-byte table.
    memcpy(rt_properties + 4, &c.rt_supported, 4);
    if (c.properties_table)
        fw.add_configuration_table(EFI_PROPERTIES_TABLE_GUID, properties);
    if (c.rt_table)
        fw.add_configuration_table(EFI_RT_PROPERTIES_TABLE_GUID, rt_properties);
    ASSERT_EQ(boot(c.command_line), EFI_SUCCESS);
    EXPECT_EQ(flat_runtime_mapping, c.flat);
    EXPECT_EQ(novamap, c.novamap);
}

// Bit 0x80 of the mask stands for SetVirtualAddressMap. 0x3f7f is 0x3fff without that bit, so
// novamap becomes 1; 0x80 alone leaves it at 0. In the last row the bit is set, yet the 1 asked
// for on the command line stays.
INSTANTIATE_TEST_SUITE_P(
    Cases, stub_entry_properties,
    ::testing::Values(
        properties_case{"no_tables", false, false, 0, u"", 0, 0},
        properties_case{"no_tables_novamap_asked", false, false, 0, u"efi=novamap", 0, 1},
        properties_case{"non_executable_pe_data", true, false, 0, u"", 1, 0},
        properties_case{"no_set_virtual_address_map", false, true, 0x3f7f, u"", 0, 1},
        properties_case{"set_virtual_address_map", false, true, 0x80, u"", 0, 0},
        properties_case{"table_never_clears_novamap", false, true, 0x3fff, u"efi=novamap", 0, 1}),
    [](const ::testing::TestParamInfo<properties_case> &info) {
        return std::string(info.param.what);
    });

class stub_entry_failed_exit : public stub_entry_test,
                               public ::testing::WithParamInterface<bool> {};

// The parameter chooses where the tree comes from. With a file there is one more buffer to give
// back; with the firmware's tree there is one the stub must leave alone.
TEST_P(stub_entry_failed_exit, ReleasesTheStubsMemoryOnly)
{
    const bool from_file = GetParam();
    fs.files[u"board.dtb"] = small_tree("file");
    // Every attempt fails, not just the first, so trying again with a fresh memory map cannot
    // rescue the boot.
    fw.fail_always(fake_service::exit_boot_services, EFI_DEVICE_ERROR);
    const std::vector<uint8_t> before = firmware_tree;

    EXPECT_TRUE(EFI_ERROR(boot(from_file ? u"dtb=board.dtb" : u"")));
    EXPECT_FALSE(fake_reentry.taken);
    EXPECT_NE(fw.output_utf8().find("ERROR: Failed to update FDT and exit boot services\r\n"),
              std::string::npos);
    EXPECT_EQ(firmware_tree, before) << "the firmware's tree is not the stub's to free";
    // The kernel region, the file buffer and the new tree are all back.
    EXPECT_TRUE(fw.memory.allocated_ranges().empty());
}

INSTANTIATE_TEST_SUITE_P(TreeSource, stub_entry_failed_exit, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return std::string(info.param ? "dtb_file" : "firmware_tree");
                         });

// Trees whose header is sound and whose structure or reservation map is
// not: a "dtb=" file fails the boot like a bad header, the firmware's is
// ignored like a bad header. Neither hangs nor reads outside the tree.
struct damaged_tree_case {
    const char *name;
    // Changes a sound, packed tree in place, so that everything apart from the one damaged spot
    // stays valid.
    void (*damage)(std::vector<uint8_t> &tree);
};

class stub_entry_damaged_tree : public stub_entry_test,
                                public ::testing::WithParamInterface<damaged_tree_case> {
protected:
    std::vector<uint8_t> damaged(const char *marker)
    {
        std::vector<uint8_t> tree = small_tree(marker);
        GetParam().damage(tree);
        return tree;
    }
};

TEST_P(stub_entry_damaged_tree, DtbFileFailsTheBootAndIsReleased)
{
    fs.files[u"board.dtb"] = damaged("file");
    EXPECT_EQ(boot(u"dtb=board.dtb"), EFI_LOAD_ERROR);
    EXPECT_FALSE(fake_reentry.taken);
    const std::string out = fw.output_utf8();
    // Both lines are searched as one string, so the second must follow the first directly.
    const size_t refused = out.find("EFI stub: ERROR: Device Tree header not valid!\r\n"
                                    "EFI stub: ERROR: Unable to construct new device tree.\r\n");
    EXPECT_NE(refused, std::string::npos) << out;
    // The announcement comes before the tree is refused, although boot services are never exited.
    // Should it be missing, find() returns npos, the largest value, and the comparison fails too.
    EXPECT_LT(out.find("EFI stub: Exiting boot services...\r\n"), refused);
    EXPECT_NE(out.find("ERROR: Failed to update FDT and exit boot services\r\n"),
              std::string::npos);
    EXPECT_FALSE(fw.memory.exited());
    EXPECT_TRUE(fw.memory.allocated_ranges().empty())
        << "file buffer, new tree and kernel region are back";
}

TEST_P(stub_entry_damaged_tree, FirmwareTreeIsIgnored)
{
    firmware_tree = damaged("firmware");
    // Assigning the vector may have moved its buffer. Installing under the same GUID replaces the
    // entry made in SetUp(), so the firmware offers the damaged tree and no stale pointer.
    fw.install_configuration_table(&EFI_DTB_TABLE_GUID, firmware_tree.data());
    const std::vector<uint8_t> before = firmware_tree;
    ASSERT_EQ(boot(u"console=ttyAMA0"), EFI_SUCCESS);
    const std::string out = fw.output_utf8();
    EXPECT_NE(
        out.find("EFI stub: ERROR: Invalid header detected on UEFI supplied FDT, ignoring ...\r\n"
                 "EFI stub: Generating empty DTB\r\n"),
        std::string::npos)
        << out;
    EXPECT_EQ(marker_of(fake_reentry.tree), "") << "an empty tree, not the firmware's";
    EXPECT_EQ(firmware_tree, before) << "the firmware's tree is only read";
}

// Read as a signed number, 0xfffffff4 is -12. A property starts with 12 bytes of tag, length and
// name offset, so a walk that simply added this length would come back to the same property for
// ever.
void negative_marker_length(std::vector<uint8_t> &tree)
{
    set_property_length(tree, "/", "marker", 0xfffffff4);
}
// 0x7ffffff0 is still positive as a signed number, so a test for negative lengths does not catch
// it. It takes a comparison with the end of the structure block.
void marker_length_past_the_block(std::vector<uint8_t> &tree)
{
    set_property_length(tree, "/", "marker", 0x7ffffff0);
}

INSTANTIATE_TEST_SUITE_P(
    Damage, stub_entry_damaged_tree,
    ::testing::Values(damaged_tree_case{"negative_length", negative_marker_length},
                      damaged_tree_case{"length_past_the_block", marker_length_past_the_block},
                      damaged_tree_case{"unterminated_reservations", unterminate_reservations}),
    [](const ::testing::TestParamInfo<damaged_tree_case> &info) {
        return std::string(info.param.name);
    });

// The check on page ranges at the end does not cover the command line, which is a pool block. If
// it were left over, the leak check in TearDown() would report it.
TEST_F(stub_entry_test, PlacementFailureReleasesTheCommandLine)
{
    fw.fail_always(fake_service::allocate_pages, EFI_OUT_OF_RESOURCES);
    EXPECT_TRUE(EFI_ERROR(boot(u"console=ttyAMA0")));
    EXPECT_NE(fw.output_utf8().find("EFI stub: ERROR: Failed to relocate kernel\r\n"),
              std::string::npos);
    EXPECT_TRUE(fw.memory.allocated_ranges().empty());
}

TEST_F(stub_entry_test, RefusedProcessorStopsBeforeTheCommandLine)
{
    fake_cpu.id_mmfr0 = 0x10201104;
    EXPECT_EQ(boot(u"console=ttyAMA0"), EFI_UNSUPPORTED);
    // The command line is reached through the loaded image protocol, so a count of 0 shows that it
    // was never asked for.
    EXPECT_EQ(fw.count(fake_service::handle_protocol), 0u);
}

// A file cut short, whether the firmware reports the shorter size or only
// lacks the file's last word, is refused before anything is taken from
// the firmware; a loaded image larger than the file (the firmware reports
// the memory image, BSS and heap included) is whole.
struct image_size_case {
    // marker says whether the file's last word is in place, independently of the size reported;
    // refused is the expected outcome.
    const char *what;
    uint64_t image_size;
    bool marker, refused;
};

class stub_entry_image_size : public stub_entry_test,
                              public ::testing::WithParamInterface<image_size_case> {};

TEST_P(stub_entry_image_size, IncompleteFileIsRefused)
{
    const image_size_case &c = GetParam();
    image.ImageSize = c.image_size;
    fake_image_set_complete(c.marker);
    const EFI_STATUS status = boot(u"console=ttyAMA0");
    // Restored before the first check, so that neither the early return nor a failed check leaves
    // the image marked as incomplete.
    fake_image_set_complete(true);
    if (!c.refused) {
        EXPECT_EQ(status, EFI_SUCCESS);
        return;
    }
    EXPECT_EQ(status, EFI_LOAD_ERROR);
    EXPECT_NE(fw.output_utf8().find("EFI stub: ERROR: Image file is incomplete\r\n"),
              std::string::npos);
    EXPECT_EQ(fw.output_utf8().find("Booting Dravo Kernel"), std::string::npos);
    // Not one page was requested, so the refusal comes before the kernel is placed.
    EXPECT_EQ(fw.count(fake_service::allocate_pages), 0u);
    EXPECT_TRUE(fw.memory.allocated_ranges().empty());
}

// The limit is exact: one byte less than the file is refused, the file's own size is accepted.
// 0x20000 stands for a memory image larger than the file. It passes the size test either way, so
// with the last word missing only the marker can give the short file away.
INSTANTIATE_TEST_SUITE_P(
    Cases, stub_entry_image_size,
    ::testing::Values(image_size_case{"one_byte_short", fake_image_file_size - 1, true, true},
                      image_size_case{"header_page_only", 0x1000, true, true},
                      image_size_case{"nothing_loaded", 0, true, true},
                      image_size_case{"last_word_missing", fake_image_file_size, false, true},
                      image_size_case{"last_word_missing_memory_size", 0x20000, false, true},
                      image_size_case{"exactly_the_file", fake_image_file_size, true, false},
                      image_size_case{"memory_image_size", 0x20000, true, false}),
    [](const ::testing::TestParamInfo<image_size_case> &info) {
        return std::string(info.param.what);
    });

} // namespace
