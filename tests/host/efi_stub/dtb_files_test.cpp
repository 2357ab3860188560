/*
 * Exercises load_option_files, which searches a UTF-16 option string for a prefix, opens each file
 * named after it on the image's device and joins the contents in one page buffer. The fixture's
 * load() wraps a string in a loaded-image protocol and presets both outputs to a marker, so that
 * an output left alone differs from one set to zero. loaded() copies the buffer out and release()
 * frees it. Since load() overwrites addr, a test must release a buffer before it loads again;
 * TearDown releases the last one and then checks for open file handles.
 */
#include "efi_stub/dtb_files.h"

#include <string.h>

#include "efi_stub/placement.h"
#include "fake_file_system.h"
#include "stub_test.h"

namespace {

const CHAR16 DTB_PREFIX[] = u"dtb=";
const uint32_t NO_LIMIT = 0xffffffff;
const uint32_t UNTOUCHED = 0xdeadbeef;

std::vector<uint8_t> bytes_of(const std::string &text)
{
    return {text.begin(), text.end()};
}

class dtb_files : public stub_test {
protected:
    EFI_HANDLE device = fw.new_handle();
    // Members are initialized in declaration order, so device has to stay above fs, which is built
    // from it.
    fake_file_system fs{fw, device};
    EFI_LOADED_IMAGE_PROTOCOL image = {};
    // Owns the text that image.LoadOptions points into. It must outlive load(), because a test may
    // call load_option_files again with the same image.
    std::u16string options;
    uint32_t addr = UNTOUCHED, size = UNTOUCHED;

    EFI_STATUS load(const std::u16string &text, uint32_t preferred = NO_LIMIT,
                    uint32_t hard = NO_LIMIT)
    {
        options = text;
        image.DeviceHandle = device;
        image.LoadOptions = options.data();
        // The size is in bytes and leaves out the terminator: "dtb=a" has 5 units and gives 10.
        image.LoadOptionsSize = (uint32_t)(2 * options.size());
        addr = size = UNTOUCHED;
        return load_option_files(&image, DTB_PREFIX, 8, preferred, hard, &addr, &size);
    }

    std::vector<uint8_t> loaded() const
    {
        return std::vector<uint8_t>((const uint8_t *)(uintptr_t)addr,
                                    (const uint8_t *)(uintptr_t)addr + size);
    }

    void release()
    {
        // The test is against the marker, not zero: after a successful load without contents addr
        // is 0 and the call is free_page_span(0, 0). Putting the marker back makes a second
        // release do nothing.
        if (addr != UNTOUCHED)
            free_page_span(size, addr);
        addr = UNTOUCHED;
    }

    void TearDown() override
    {
        release();
        EXPECT_EQ(fs.open_handles(), 0u) << "file handles left open";
        stub_test::TearDown();
    }
};

TEST_F(dtb_files, NoPrefixMeansNoFileAndNoFileSystem)
{
    // These are an empty string, options without the prefix, a prefix with no name after it, and a
    // prefix in the wrong case. All succeed with both outputs zero.
    for (const char16_t *text : {u"", u"root=/dev/vda console=ttyAMA0", u"a dtb=", u"DTB=x"}) {
        EXPECT_EQ(load(text), EFI_SUCCESS);
        EXPECT_EQ(addr, 0u);
        EXPECT_EQ(size, 0u);
    }
    // A null pointer counts as no options even when the size claims 100 bytes.
    image.LoadOptions = nullptr;
    image.LoadOptionsSize = 100;
    EXPECT_EQ(load_option_files(&image, DTB_PREFIX, 8, NO_LIMIT, NO_LIMIT, &addr, &size),
              EFI_SUCCESS);
    // The counts cover all loads above: without a file name the device's file system is not even
    // looked up.
    EXPECT_EQ(fw.count(fake_service::handle_protocol), 0u);
    EXPECT_EQ(fs.volumes_opened, 0u);
    EXPECT_EQ(load_option_files(&image, DTB_PREFIX, 8, NO_LIMIT, NO_LIMIT, nullptr, &size),
              EFI_INVALID_PARAMETER);
    // Nothing was allocated, so the marker keeps TearDown from calling free_page_span.
    addr = UNTOUCHED;
}

TEST_F(dtb_files, NamesAreTakenFromTheOptions)
{
    fs.files[u"board.dtb"] = bytes_of("B");
    fs.files[u"dir\\board.dtb"] = bytes_of("D");
    fs.files[u"\"quoted"] = bytes_of("Q");
    fs.files[u"tab\there"] = bytes_of("T");
    // The prefix also matches inside a word, as in "xdtb=". Leading slashes and backslashes are
    // dropped and an inner slash becomes a backslash. A space or newline ends the name, while a
    // tab does not. Quotes have no meaning, so the quoted name stops at its space and keeps the
    // opening quote.
    struct {
        const char16_t *options;
        std::u16string opened;
    } const cases[] = {
        {u"dtb=board.dtb", u"board.dtb"},
        {u"quiet xdtb=board.dtb rest", u"board.dtb"},
        {u"dtb=//\\dir/board.dtb\nmore", u"dir\\board.dtb"},
        {u"dtb=\"quoted name\"", u"\"quoted"},
        {u"dtb=tab\there", u"tab\there"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.opened.begin(), c.opened.end()));
        fs.opened.clear();
        ASSERT_EQ(load(c.options), EFI_SUCCESS);
        EXPECT_EQ(fs.opened, std::vector<std::u16string>{c.opened});
        EXPECT_EQ(size, 1u);
        release();
    }
}

TEST_F(dtb_files, NulInTheOptionsEndsANameButNotTheSearch)
{
    fs.files[u"a"] = bytes_of("1");
    fs.files[u"b"] = bytes_of("2");
    // The length is given because construction from the pointer alone would stop at the NUL: 5
    // units, the NUL and 5 more make 11.
    ASSERT_EQ(load(std::u16string(u"dtb=a\0dtb=b", 11)), EFI_SUCCESS);
    EXPECT_EQ(fs.opened, (std::vector<std::u16string>{u"a", u"b"}));
    EXPECT_EQ(loaded(), bytes_of("12"));
}

TEST_F(dtb_files, FilesAreConcatenatedInWholePages)
{
    std::vector<uint8_t> first(5000, 0x11), second(3000, 0x22), third(200, 0x33);
    fs.files[u"one"] = first;
    fs.files[u"two"] = second;
    fs.files[u"three"] = third;
    fs.files[u"empty"] = {};
    fs.read_chunk = 777; // Read hands out partial counts

    ASSERT_EQ(load(u"dtb=one dtb=empty dtb=two dtb=three"), EFI_SUCCESS);
    std::vector<uint8_t> expected = first;
    expected.insert(expected.end(), second.begin(), second.end());
    expected.insert(expected.end(), third.begin(), third.end());
    EXPECT_EQ(loaded(), expected);
    EXPECT_EQ(fs.volumes_opened, 1u) << "one volume serves every file";

    // 5000 bytes take 2 pages; 8000 still fit; 8200 need 3: the buffer is
    // replaced once and the old pages given back.
    auto allocations = fw.calls_of(fake_service::allocate_pages);
    // The args follow the parameters of the service, so the page count is at index 2 for
    // AllocatePages and at index 1 for FreePages.
    ASSERT_EQ(allocations.size(), 2u);
    EXPECT_EQ(allocations[0].args[2], 2u);
    EXPECT_EQ(allocations[1].args[2], 3u);
    auto frees = fw.calls_of(fake_service::free_pages);
    ASSERT_EQ(frees.size(), 1u);
    EXPECT_EQ(frees[0].args[1], 2u);
    EXPECT_EQ(fw.memory.allocated_ranges().size(), 1u);
}

TEST_F(dtb_files, OnlyEmptyFilesGiveNoBuffer)
{
    fs.files[u"empty"] = {};
    ASSERT_EQ(load(u"dtb=empty dtb=empty"), EFI_SUCCESS);
    EXPECT_EQ(addr, 0u);
    EXPECT_EQ(size, 0u);
    // With a total of zero bytes the allocator is never asked.
    EXPECT_EQ(fw.count(fake_service::allocate_pages), 0u);
}

TEST_F(dtb_files, LongNamesAreCutAt255Units)
{
    std::u16string long_name(255, u'n');
    fs.files[long_name] = bytes_of("L");
    fs.files[u"x"] = bytes_of("X");
    // No space separates the long name from the second prefix. The name ends only because 255
    // units are taken, and the search resumes at the very next unit, so "dtb=x" is still found.
    ASSERT_EQ(load(u"dtb=" + long_name + u"dtb=x"), EFI_SUCCESS);
    EXPECT_EQ(fs.opened, (std::vector<std::u16string>{long_name, u"x"}));
    EXPECT_EQ(loaded(), bytes_of("LX"));
}

TEST_F(dtb_files, PreferredLimitFirstThenTheHardOne)
{
    fs.files[u"a"] = bytes_of("A");
    // This fails one call only: the attempt under the preferred limit is refused and the one under
    // the hard limit succeeds.
    fw.fail(fake_service::allocate_pages, EFI_OUT_OF_RESOURCES);
    ASSERT_EQ(load(u"dtb=a", 0x3fffffff, 0x4fffffff), EFI_SUCCESS);
    auto allocations = fw.calls_of(fake_service::allocate_pages);
    ASSERT_EQ(allocations.size(), 2u);
    EXPECT_EQ(allocations[0].args[0], AllocateMaxAddress);
    EXPECT_EQ(allocations[0].args[3], 0x3fffffffu);
    EXPECT_EQ(allocations[1].args[3], 0x4fffffffu);
    // The limit is the highest address the buffer may touch, so the last byte of its single page
    // is compared, not its start.
    EXPECT_LE(addr + 0xfffu, 0x4fffffffu);
    release();

    // A preferred limit at or above the hard one is not tried.
    fw.calls.clear();
    ASSERT_EQ(load(u"dtb=a", NO_LIMIT, 0x4fffffff), EFI_SUCCESS);
    allocations = fw.calls_of(fake_service::allocate_pages);
    ASSERT_EQ(allocations.size(), 1u);
    EXPECT_EQ(allocations[0].args[3], 0x4fffffffu);
}

TEST_F(dtb_files, FailuresReleaseEverythingAndLeaveTheOutsAlone)
{
    // Each arrange function sets up one fault. A reported size of 7000 for a file of 5000 bytes
    // ends in a read of zero bytes. For the total, 5000 + 0xfffff000 = 0x100000388, which no
    // longer fits in 32 bits.
    struct {
        const char *name;
        void (*arrange)(fake_firmware &, fake_file_system &);
        const char *message;
        EFI_STATUS status;
    } const cases[] = {
        {"second file cannot be opened",
         [](fake_firmware &, fake_file_system &fs) { fs.unopenable.insert(u"b"); },
         "ERROR: Failed to open file: b", EFI_NOT_FOUND},
        {"file info",
         [](fake_firmware &, fake_file_system &fs) { fs.get_info_status = EFI_DEVICE_ERROR; },
         "ERROR: Failed to get file info", EFI_DEVICE_ERROR},
        {"pages for the second file",
         [](fake_firmware &fw, fake_file_system &) {
             // The 1 lets one call through: the 2 pages for the first file are granted, and the 3
             // pages needed for 10000 bytes are refused.
             fw.fail(fake_service::allocate_pages, EFI_OUT_OF_RESOURCES, 1);
         },
         "ERROR: Failed to allocate memory for files", EFI_OUT_OF_RESOURCES},
        {"read fails",
         [](fake_firmware &, fake_file_system &fs) { fs.read_status = EFI_DEVICE_ERROR; },
         "ERROR: Failed to read file", EFI_DEVICE_ERROR},
        {"file shorter than its size: a read of no bytes",
         [](fake_firmware &, fake_file_system &fs) { fs.reported_size[u"b"] = 7000; },
         "ERROR: Failed to read file", EFI_LOAD_ERROR},
        {"a Read claims more than it was asked for",
         [](fake_firmware &, fake_file_system &fs) { fs.read_overclaim = 1; },
         "ERROR: Failed to read file", EFI_LOAD_ERROR},
        {"file of 4 GiB",
         [](fake_firmware &, fake_file_system &fs) { fs.reported_size[u"b"] = 0x100000000ull; },
         "ERROR: Failed to allocate memory for files", EFI_OUT_OF_RESOURCES},
        {"total beyond 32 bits",
         [](fake_firmware &, fake_file_system &fs) { fs.reported_size[u"b"] = 0xfffff000ull; },
         "ERROR: Failed to allocate memory for files", EFI_OUT_OF_RESOURCES},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        fw.clear_output();
        // The faults in fs last until they are cleared, so all of them are reset before the next
        // one is arranged.
        fs.files = {{u"a", std::vector<uint8_t>(5000, 1)}, {u"b", std::vector<uint8_t>(5000, 2)}};
        fs.unopenable.clear();
        fs.reported_size.clear();
        fs.get_info_status = fs.read_status = EFI_SUCCESS;
        fs.read_overclaim = 0;
        c.arrange(fw, fs);

        EXPECT_EQ(load(u"dtb=a dtb=b"), c.status);
        // Comparing the whole output also shows that one failure prints one message.
        EXPECT_EQ(fw.output_utf8(), std::string("EFI stub: ") + c.message + "\r\n");
        EXPECT_EQ(addr, UNTOUCHED);
        EXPECT_EQ(size, UNTOUCHED);
        EXPECT_TRUE(fw.memory.allocated_ranges().empty()) << "pages released";
        EXPECT_EQ(fs.open_handles(), 0u);
    }
}

TEST_F(dtb_files, VolumeFailuresComeFirst)
{
    fs.files[u"a"] = bytes_of("A");
    fs.open_volume_status = EFI_MEDIA_CHANGED;
    EXPECT_EQ(load(u"dtb=a"), EFI_MEDIA_CHANGED);
    EXPECT_EQ(fw.output_utf8(), "EFI stub: ERROR: Failed to open volume\r\n");

    fw.clear_output();
    image.DeviceHandle = fw.new_handle(); // no file system there
    // Called directly because load() would put the original device back into image. The options
    // from the load above are still in place.
    EXPECT_EQ(load_option_files(&image, DTB_PREFIX, 8, NO_LIMIT, NO_LIMIT, &addr, &size),
              EFI_UNSUPPORTED);
    EXPECT_EQ(fw.output_utf8(), "EFI stub: ERROR: Failed to handle fs_proto\r\n");
    EXPECT_EQ(addr, UNTOUCHED);
}

} // namespace
