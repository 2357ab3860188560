/*
 * Prepares a fake firmware the whole entry can run on, runs it, and afterwards accounts for the
 * pool blocks and page spans still allocated. The jump into the decompressor arrives in boot() as
 * an exception, which it turns into a success and notes in booted. That flag then selects the leak
 * check and decides whether TearDown() gives back the rest. The leak checks work from what the
 * fakes recorded, so they run before anything is released. The small marked trees let a test tell
 * which tree reached the kernel.
 */
#include "stub_entry_fixture.h"

#include <libfdt.h>
#include <stdio.h>
#include <string.h>

#include <map>

#include "common/byte_order.h"
#include "efi_stub/initrd.h"
#include "efi_stub/placement.h"
#include "efi_stub/stub_entry.h"
#include "fake_image_layout.h"

namespace {

// The kernel region the placement keeps: 32 MiB from the 2 MiB-aligned
// base + 0x3000, the kernel at base + KERNEL_LOAD_OFFSET.
const uint32_t KERNEL_REGION_PAGES = KERNEL_RESERVE_SIZE / EFI_PAGE_SIZE;
// Subtracted from the kernel's address, this gives the start of its page span: base + 0x8000 less
// 0x5000 is base + 0x3000.
const uint32_t KERNEL_REGION_BELOW_DEST = KERNEL_LOAD_OFFSET - KERNEL_RESERVE_OFFSET;
// 512 pages of 4 KiB, 2 MiB. The leak check knows the new tree's span by this exact length.
const uint32_t NEW_TREE_PAGES = 512;

// The first node's length, 0x14 = 20, covers its own 4 bytes and the 16 of the GUID. The last four
// bytes end the path.
std::vector<uint8_t> initrd_media_path()
{
    std::vector<uint8_t> path = {0x04, 0x03, 0x14, 0x00};
    const uint8_t *guid = (const uint8_t *)&DRAVO_EFI_INITRD_MEDIA_GUID;
    path.insert(path.end(), guid, guid + 16);
    path.insert(path.end(), {0x7f, 0xff, 0x04, 0x00});
    return path;
}

// A missing /chosen, a missing property or a length other than 8 gives 0, an address no pool block
// has.
uint64_t be64_property(const void *tree, const char *name)
{
    const int chosen = fdt_path_offset(tree, "/chosen");
    int length = 0;
    const uint8_t *bytes = (const uint8_t *)fdt_getprop(tree, chosen, name, &length);
    if (!bytes || length != 8)
        return 0;
    return load_be64(bytes);
}

} // namespace

std::string hex(uint64_t value)
{
    char text[32];
    snprintf(text, sizeof text, "0x%llx", (unsigned long long)value);
    return text;
}

// Without total_size the vector is cut to the packed tree's exact size. With one, fdt_open_into()
// makes the header state that size, so a 5000-byte file is also a 5000-byte tree.
std::vector<uint8_t> small_tree(const char *marker, uint32_t total_size)
{
    std::vector<uint8_t> tree(4096);
    EXPECT_EQ(fdt_create_empty_tree(tree.data(), int(tree.size())), 0);
    fdt_setprop_string(tree.data(), 0, "marker", marker);
    fdt_pack(tree.data());
    if (total_size) {
        std::vector<uint8_t> grown(total_size);
        EXPECT_EQ(fdt_open_into(tree.data(), grown.data(), int(total_size)), 0);
        return grown;
    }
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

void stub_entry_test::SetUp()
{
    stub_test::SetUp();
    fake_cpu = fake_cpu_registers();
    fake_reentry = fake_reentry_call();
    image.DeviceHandle = device;
    image.ImageSize = fake_image_file_size;
    fake_image_set_complete(true);
    fw.install_protocol(image_handle, EFI_LOADED_IMAGE_PROTOCOL_GUID, &image);
    // The table points into firmware_tree's buffer, so a test that replaces the vector has to
    // install the table again.
    fw.add_configuration_table(EFI_DTB_TABLE_GUID, firmware_tree.data());
    screens.add_output({{800, 600}}, 0, true);
    initrd.contents.assign(INITRD_BYTES, 0x17);
    device_paths.add(initrd.handle, EFI_LOAD_FILE2_PROTOCOL_GUID, initrd_media_path());
    // leaks_after_hand_over() fetches this entry with at(), so it must exist even in tests that
    // never load it.
    fs.files[u"board.dtb"] = small_tree("file", BOARD_TREE_BYTES);
}

void stub_entry_test::TearDown()
{
    for (const std::string &leak : leaks())
        ADD_FAILURE() << "left allocated: " << leak;
    if (!booted)
        release_everything_left();
    stub_test::TearDown();
}

// The text is kept in a member because LoadOptions points into it and the leak check compares it
// again later. The size is in bytes without a terminating NUL: "quiet" gives 10.
EFI_STATUS stub_entry_test::boot(const std::u16string &command_line)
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

std::vector<std::string> stub_entry_test::leaks()
{
    return booted ? leaks_after_hand_over() : leaks_after_failure();
}

// Gives each leftover an owner the kernel is known to keep and reports those without one. An owner
// counts once, so a second block that fits the same owner is a leak as well.
std::vector<std::string> stub_entry_test::leaks_after_hand_over()
{
    std::vector<std::string> found;
    std::set<void *> tables;
    for (UINTN i = 0; i < fw.system_table()->NumberOfTableEntries; i++)
        tables.insert(fw.system_table()->ConfigurationTable[i].VendorTable);
    std::set<uint64_t> map_buffers;
    for (const fake_call &call : fw.calls_of(fake_service::get_memory_map))
        map_buffers.insert(call.args[1]);
    const void *tree = fake_reentry.tree;
    const uint64_t final_map = be64_property(tree, "dravo,uefi-mmap-start");
    const std::string line = command_line();

    std::map<std::string, int> owners;
    for (const auto &block : fw.pool_blocks()) {
        const uint64_t at = (uint64_t)(uintptr_t)block.first;
        if (tables.count(block.first) || kept_on_purpose.count(at))
            continue;
        std::string owner;
        // The final map's buffer is in map_buffers too, so it has to be tested first or it would
        // pass as the first map.
        if (at == final_map)
            owner = "final map";
        else if (map_buffers.count(at))
            owner = "first map";
        else if (block.second.size == line.size() + 1 &&
                 memcmp(block.first, line.c_str(), line.size() + 1) == 0)
            owner = "command line";
        if (owner.empty() || owners[owner]++)
            found.push_back("pool block of " + std::to_string(block.second.size) + " bytes at " +
                            hex(at));
    }

    const uint64_t initrd_start = be64_property(tree, "dravo,initrd-start");
    const std::vector<uint8_t> &file = fs.files.at(u"board.dtb");
    for (const fake_region &r : fw.memory.regions()) {
        if (!r.allocated || kept_on_purpose.count(r.start))
            continue;
        std::string owner;
        if (r.start == fake_reentry.kernel_dest - KERNEL_REGION_BELOW_DEST &&
            r.pages == KERNEL_REGION_PAGES)
            owner = "kernel";
        else if (r.start == (uint64_t)(uintptr_t)tree && r.pages == NEW_TREE_PAGES)
            owner = "new tree";
        else if (r.start == initrd_start && r.pages == pages_for_bytes(INITRD_BYTES))
            owner = "initrd";
        else if (r.pages == pages_for_bytes(uint32_t(file.size())) &&
                 memcmp((const void *)(uintptr_t)r.start, file.data(), file.size()) == 0)
            owner = "dtb= file";
        if (owner.empty() || owners[owner]++)
            found.push_back(std::to_string(r.pages) + " page(s) at " + hex(r.start));
    }
    return found;
}

// No owners are matched here: a command line or a kernel region still allocated is a leak after a
// failure.
std::vector<std::string> stub_entry_test::leaks_after_failure()
{
    std::vector<std::string> found;
    std::set<void *> tables;
    for (UINTN i = 0; i < fw.system_table()->NumberOfTableEntries; i++)
        tables.insert(fw.system_table()->ConfigurationTable[i].VendorTable);
    // The one exception: the buffer of the last fetch, once an exit was tried.
    uint64_t final_map = 0;
    const std::vector<fake_call> fetches = fw.calls_of(fake_service::get_memory_map);
    if (fw.count(fake_service::exit_boot_services) && !fetches.empty())
        final_map = fetches.back().args[1];
    for (const auto &block : fw.pool_blocks()) {
        const uint64_t at = (uint64_t)(uintptr_t)block.first;
        if (!tables.count(block.first) && !kept_on_purpose.count(at) && at != final_map)
            found.push_back("pool block of " + std::to_string(block.second.size) + " bytes at " +
                            hex(at));
    }
    for (const fake_region &r : fw.memory.regions())
        if (r.allocated && !kept_on_purpose.count(r.start))
            found.push_back(std::to_string(r.pages) + " page(s) at " + hex(r.start));
    return found;
}

// So that the firmware's own check reports misuse only.
void stub_entry_test::release_everything_left()
{
    // The addresses are gathered first so that the walk is over before free_pool() changes the set
    // of blocks.
    std::vector<void *> blocks;
    for (const auto &block : fw.pool_blocks())
        blocks.push_back(block.first);
    for (void *block : blocks)
        fw.free_pool(block);
    for (const auto &range : fw.memory.allocated_ranges())
        fw.memory.free_pages(range.first, range.second);
}
