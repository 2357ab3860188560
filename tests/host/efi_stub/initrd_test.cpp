/*
 * Checks how the stub loads the initial RAM disk through a LoadFile2 driver found by its vendor
 * device path. The fixture registers fake drivers on that path, calls the loader and gives its
 * pages back at teardown. The loader asks the driver for the size, allocates pages below a limit,
 * loads, and then returns pages that the loaded bytes don't need. Having no initrd is a success
 * with address and size 0, whereas an error must leave both outputs alone and hold no pages.
 */
#include "efi_stub/initrd.h"

#include <string.h>

#include "efi_stub/placement.h"
#include "fake_load_file2.h"
#include "stub_test.h"

namespace {

// Differs from the 0 that means no initrd, so a test can tell an output set to 0 from one never
// written. TearDown uses it to see whether there is anything to free.
const uint32_t UNTOUCHED = 0xdeadbeef;
// The last address the image may occupy, not the first one beyond it.
const uint32_t HARD_LIMIT = 0x47ffffff;
const char LOADED_LINE[] =
    "EFI stub: Loaded initrd from DRAVO_EFI_INITRD_MEDIA_GUID device path\r\n";

// The vendor media node of the initial RAM disk and the end node, written
// out byte by byte.
const std::vector<uint8_t> INITRD_PATH = {
    0x04, 0x03, 0x14, 0x00,                         // media, vendor, 20 bytes
    0x27, 0xe4, 0x68, 0x55, 0xfc, 0x68, 0x3d, 0x4f, // 5568e427-68fc-4f3d-
    0xac, 0x74, 0xca, 0x55, 0x52, 0x31, 0xcc, 0x68, // ac74-ca555231cc68
    0x7f, 0xff, 0x04, 0x00};                        // end of the entire path

class initrd : public stub_test {
protected:
    fake_device_paths paths{fw};
    EFI_LOADED_IMAGE_PROTOCOL image = {};
    uint32_t addr = UNTOUCHED, size = UNTOUCHED;

    // Puts a driver with these contents on the initrd path. The returned reference lets a test
    // change the driver's answers between loads.
    fake_load_file2 &add_driver(std::vector<uint8_t> contents)
    {
        drivers.emplace_back(fw);
        fake_load_file2 &driver = drivers.back();
        driver.contents = std::move(contents);
        paths.add(driver.handle, EFI_LOAD_FILE2_PROTOCOL_GUID, INITRD_PATH);
        return driver;
    }

    // The first limit is the whole 32-bit range, so HARD_LIMIT is the one that has to show up in
    // the page allocation.
    EFI_STATUS load()
    {
        return load_initrd_from_media_path(&image, &addr, &size, 0xffffffff, HARD_LIMIT);
    }

    void TearDown() override
    {
        // Runs with address and size 0 after a load that found no initrd, so freeing an empty span
        // must do nothing. A test that frees the pages itself sets addr back to UNTOUCHED to
        // prevent a second free.
        if (addr != UNTOUCHED)
            free_page_span(size, addr);
        stub_test::TearDown();
    }

    // A deque, because adding a driver at the end leaves references to the earlier ones valid; a
    // vector could move them.
    std::deque<fake_load_file2> drivers;
};

TEST_F(initrd, NoDriverMeansNoInitrd)
{
    // A LoadFile2 on another vendor path does not count.
    std::vector<uint8_t> other = INITRD_PATH;
    // Flips one bit in the first GUID byte. Node type and length still match, so nothing but the
    // vendor GUID tells the paths apart.
    other[4] ^= 1;
    drivers.emplace_back(fw);
    paths.add(drivers.back().handle, EFI_LOAD_FILE2_PROTOCOL_GUID, other);

    EXPECT_EQ(load(), EFI_SUCCESS);
    EXPECT_EQ(addr, 0u);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(fw.output_utf8(), "");
    ASSERT_EQ(paths.asked.size(), 1u);
    EXPECT_EQ(paths.asked[0], INITRD_PATH);
    EXPECT_TRUE(drivers.back().calls.empty());
}

TEST_F(initrd, LoadsBelowTheHardLimit)
{
    std::vector<uint8_t> contents(10000);
    for (size_t i = 0; i < contents.size(); i++)
        contents[i] = (uint8_t)(i * 13);
    fake_load_file2 &driver = add_driver(contents);

    ASSERT_EQ(load(), EFI_SUCCESS);
    EXPECT_EQ(size, 10000u);
    EXPECT_EQ(memcmp((const void *)(uintptr_t)addr, contents.data(), contents.size()), 0);
    // 10000 bytes take three pages, and the last byte of the third must not pass the limit. The
    // sum is done in 64 bits so that it can't wrap.
    EXPECT_LE((uint64_t)addr + 3 * 4096 - 1, HARD_LIMIT);
    EXPECT_EQ(fw.output_utf8(), LOADED_LINE);

    auto allocation = fw.calls_of(fake_service::allocate_pages).at(0);
    EXPECT_EQ(allocation.args[0], AllocateMaxAddress);
    EXPECT_EQ(allocation.args[2], 3u);
    // The address argument as passed in: for AllocateMaxAddress it is the highest address allowed.
    EXPECT_EQ(allocation.args[3], HARD_LIMIT);

    // Size query first, then the load; both on the rest of the path (the
    // end node), never as a boot-policy load.
    ASSERT_EQ(driver.calls.size(), 2u);
    EXPECT_EQ(driver.calls[0].size, 0u);
    EXPECT_EQ(driver.calls[0].buffer, nullptr);
    EXPECT_EQ(driver.calls[1].size, 10000u);
    EXPECT_EQ(driver.calls[1].buffer, (void *)(uintptr_t)addr);
    for (const auto &call : driver.calls) {
        EXPECT_EQ(call.boot_policy, 0);
        // LocateDevicePath moves the path on past the part it matched, so the driver must see the
        // four bytes of the end node and not the vendor node.
        const uint8_t *rest = (const uint8_t *)call.path;
        EXPECT_EQ(std::vector<uint8_t>(rest, rest + 4), (std::vector<uint8_t>{0x7f, 0xff, 4, 0}));
    }
}

TEST_F(initrd, ShortLoadKeepsOnlyThePagesItsBytesNeed)
{
    // Announced 10000 bytes (3 pages); the load reports fewer.
    struct {
        // Kept pages are the reported bytes rounded up to 4096: 5000 needs two, 8192 exactly two,
        // and 9999 still three. Zero bytes keep no page and count as no initrd.
        const char *name;
        UINTN reported;
        uint32_t kept_pages;
    } const cases[] = {
        {"one page less", 5000, 2},
        {"exactly two pages", 8192, 2},
        {"a byte less, same pages", 9999, 3},
        {"nothing loaded", 0, 0},
    };
    fake_load_file2 &driver = add_driver(std::vector<uint8_t>(10000, 3));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        fw.calls.clear();
        fw.clear_output();
        driver.reported_size = c.reported;
        addr = size = UNTOUCHED;

        ASSERT_EQ(load(), EFI_SUCCESS);
        EXPECT_EQ(size, c.kept_pages ? c.reported : 0u);
        // The start address and page count that must remain allocated. It stays empty when nothing
        // was loaded, so the comparison shows that the surplus pages were given back.
        std::vector<std::pair<uint64_t, uint64_t>> held;
        if (c.kept_pages)
            held.push_back({addr, c.kept_pages});
        else
            EXPECT_EQ(addr, 0u);
        EXPECT_EQ(fw.memory.allocated_ranges(), held);
        EXPECT_EQ(fw.output_utf8(), c.kept_pages ? LOADED_LINE : "");
        // Released by its size, as the entry does after a failed exit.
        free_page_span(size, addr);
        EXPECT_TRUE(fw.memory.allocated_ranges().empty());
    }
    // The loop has already freed its last span, so TearDown must not free it again.
    addr = UNTOUCHED;
}

TEST_F(initrd, MisbehavingDriversGiveLoadErrorAndKeepNoPages)
{
    // A size query with no buffer should answer EFI_BUFFER_TOO_SMALL, and any other status,
    // success included, ends the load before pages are allocated. In the last row 5000 bytes were
    // announced, giving two pages or 8192 bytes, so a claim of 9000 can't be true.
    struct {
        const char *name;
        EFI_STATUS size_query, load;
        UINTN reported;
        size_t allocations;
    } const cases[] = {
        {"size query answers success", EFI_SUCCESS, EFI_SUCCESS, 0, 0},
        {"size query fails", EFI_DEVICE_ERROR, EFI_SUCCESS, 0, 0},
        {"the load fails", EFI_BUFFER_TOO_SMALL, EFI_DEVICE_ERROR, 0, 1},
        {"the load claims more than the pages hold", EFI_BUFFER_TOO_SMALL, EFI_SUCCESS, 9000, 1},
    };
    fake_load_file2 &driver = add_driver(std::vector<uint8_t>(5000, 7));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        fw.calls.clear();
        driver.size_query_status = c.size_query;
        driver.load_status = c.load;
        driver.reported_size = c.reported;

        EXPECT_EQ(load(), EFI_LOAD_ERROR);
        // Not reset between rows, so a write by an earlier row would show here too.
        EXPECT_EQ(addr, UNTOUCHED);
        EXPECT_EQ(fw.count(fake_service::allocate_pages), c.allocations);
        if (c.allocations) {
            auto frees = fw.calls_of(fake_service::free_pages);
            ASSERT_EQ(frees.size(), 1u);
            EXPECT_EQ(frees[0].args[1], 2u) << "exactly the pages of the probed size";
        }
        EXPECT_TRUE(fw.memory.allocated_ranges().empty());
        EXPECT_EQ(fw.output_utf8(), "");
    }
}

TEST_F(initrd, FirmwareFailures)
{
    add_driver(std::vector<uint8_t>(100, 1));
    // EFI_NOT_FOUND from either service means there is no initrd and turns into success with
    // zeros. Other errors come back unchanged and leave the outputs untouched.
    struct {
        const char *name;
        fake_service service;
        EFI_STATUS forced, expected;
        bool no_initrd;
    } const cases[] = {
        {"no pages below the limit", fake_service::allocate_pages, EFI_NOT_FOUND, EFI_SUCCESS,
         true},
        {"pages refused otherwise", fake_service::allocate_pages, EFI_OUT_OF_RESOURCES,
         EFI_OUT_OF_RESOURCES, false},
        {"LocateDevicePath fails otherwise", fake_service::locate_device_path,
         EFI_INVALID_PARAMETER, EFI_INVALID_PARAMETER, false},
        {"HandleProtocol finds nothing", fake_service::handle_protocol, EFI_NOT_FOUND, EFI_SUCCESS,
         true},
        {"HandleProtocol fails otherwise", fake_service::handle_protocol, EFI_UNSUPPORTED,
         EFI_UNSUPPORTED, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A forced failure must not last into later rows: those for HandleProtocol need
        // LocateDevicePath to work again first.
        fw.fail(c.service, c.forced);
        addr = size = UNTOUCHED;
        EXPECT_EQ(load(), c.expected);
        EXPECT_EQ(addr, c.no_initrd ? 0u : UNTOUCHED);
        EXPECT_EQ(size, c.no_initrd ? 0u : UNTOUCHED);
        EXPECT_TRUE(fw.memory.allocated_ranges().empty());
    }
    EXPECT_EQ(load_initrd_from_media_path(&image, nullptr, &size, 0, 0), EFI_INVALID_PARAMETER);
    EXPECT_EQ(fw.output_utf8(), "");
    addr = UNTOUCHED;
}

} // namespace
