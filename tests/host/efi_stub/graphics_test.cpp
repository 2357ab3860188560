/*
 * Exercises the stub's framebuffer set-up against fake graphics outputs, checking the display
 * record it fills, the mode it picks and the text it prints. The fixture follows the entry's
 * sequence: count the handles, install the record, fill it, and withdraw it if filling fails. Some
 * tests call setup_framebuffer directly on a local record, which leaves the configuration table
 * out of the picture. The requested mode reaches the code through the global fb_request, so a test
 * sets it before the set-up runs. Outputs pile up in one fixture, and table-driven tests turn a
 * used output into a blt-only one so that it can't win the next case.
 */
#include "efi_stub/graphics.h"

#include <string.h>

#include "efi_stub/pixel_masks.h"
#include "fake_graphics.h"
#include "stub_test.h"

namespace {

// Three adjacent bytes with red on top and no reserved bits, so a pixel spans 24 bits, not 32.
const EFI_PIXEL_BITMASK RGB24_MASKS = {0xff0000, 0xff00, 0xff, 0};
// A mode without a linear framebuffer. The set-up must pass it over, even on a console output.
const fake_mode BLT_ONLY = {800, 600, PixelBltOnly};

// Keeps the installed record between set-up and teardown. A test that withdraws the record itself
// must set it to null, or TearDown would withdraw it a second time.
class graphics : public stub_test {
protected:
    fake_graphics screens{fw};
    display_info *record = nullptr;
    EFI_STATUS status = EFI_SUCCESS;

    // What the entry does: probe, install the record, set up, withdraw on
    // failure.
    void set_up_graphics()
    {
        // A null buffer of size 0 makes LocateHandle report the bytes it needs.
        // EFI_BUFFER_TOO_SMALL therefore means that outputs exist, and size goes on to
        // setup_framebuffer. On another answer the helper returns with record and status as they
        // were.
        UINTN size = 0;
        if (fw.boot_services()->LocateHandle(ByProtocol, &EFI_GRAPHICS_OUTPUT_PROTOCOL_GUID,
                                             nullptr, &size, nullptr) != EFI_BUFFER_TOO_SMALL)
            return;
        record = install_display_info_table();
        // A failed ASSERT leaves this helper but not the test that called it, which is why callers
        // check status or record again before they use the record.
        ASSERT_NE(record, nullptr);
        status = setup_framebuffer(record, &EFI_GRAPHICS_OUTPUT_PROTOCOL_GUID, (uint32_t)size);
        if (status != EFI_SUCCESS) {
            remove_display_info_table(record);
            record = nullptr;
        }
    }

    void TearDown() override
    {
        // Also reached with a null record, after tests that installed none or withdrew theirs, so
        // the call has to accept null.
        remove_display_info_table(record);
        stub_test::TearDown();
    }

    // Copies the first 64 bytes of the record, so that a test can compare the whole layout at
    // once, gaps included. The record must not be null.
    std::vector<uint8_t> record_bytes() const
    {
        return std::vector<uint8_t>((const uint8_t *)record, (const uint8_t *)record + 64);
    }
};

// Stores value lowest byte first: 1024 in two bytes becomes 00 04. The width may be at most 8,
// since a shift by 64 bits is undefined, and offset plus width must stay inside the vector.
void put(std::vector<uint8_t> &bytes, size_t offset, uint64_t value, size_t width)
{
    for (size_t i = 0; i < width; i++)
        bytes[offset + i] = (uint8_t)(value >> (8 * i));
}

TEST(pixel_masks, SpanAndShiftWidth)
{
    // Formats other than PixelBitMask count as 32 bits whatever the masks hold. For PixelBitMask
    // the span runs from the lowest to the highest bit set in the four masks together, holes
    // included.
    EXPECT_EQ(mask_span_bits(PixelRedGreenBlueReserved8BitPerColor, 0, 0, 0, 0), 32u);
    EXPECT_EQ(mask_span_bits(PixelBltOnly, 0xff, 0, 0, 0), 32u);
    EXPECT_EQ(mask_span_bits(PixelBitMask, 0, 0, 0, 0), 0u);
    EXPECT_EQ(mask_span_bits(PixelBitMask, 0xff0000, 0xff00, 0xff, 0), 24u);
    EXPECT_EQ(mask_span_bits(PixelBitMask, 0xf800, 0x7e0, 0x1f, 0), 16u);
    EXPECT_EQ(mask_span_bits(PixelBitMask, 0x0, 0xf00, 0x0, 0x100000), 13u) << "bits 8..20";
    // The reserved mask counts too: bit 0 there and bit 31 in red span the full 32 bits.
    EXPECT_EQ(mask_span_bits(PixelBitMask, 0x80000000, 0, 0, 1), 32u);

    // clang-format off
    struct {
        // Width is measured from the lowest to the highest set bit, so 0xa (binary 1010) has shift
        // 1 and width 3 although only two bits are set.
        uint32_t mask;
        uint8_t shift, width;
    } const cases[] = {{0, 0, 0}, {0xa, 1, 3}, {0x80000000, 31, 1}, {0xffffffff, 0, 32},
                       {0xff00, 8, 8}, {1, 0, 1}};
    for (const auto &c : cases) {
        // Both start at a value that no case expects, so an output left unwritten, for instance
        // for mask 0, shows up.
        uint8_t shift = 0xee, width = 0xee;
        mask_shift_width(c.mask, &shift, &width);
        EXPECT_EQ(shift, c.shift) << std::hex << c.mask;
        EXPECT_EQ(width, c.width) << std::hex << c.mask;
    }
}

TEST_F(graphics, RecordOfTheCurrentRgbMode)
{
    // The scan line holds 1032 pixels for 1024 visible ones. Line length and size must come from
    // the longer figure: 1032 * 4 = 4128 bytes, times 768 lines.
    screens.add_output({{1024, 768, PixelRedGreenBlueReserved8BitPerColor, {}, 1032}}, 0, false,
                       0x12345000);
    set_up_graphics();
    ASSERT_EQ(status, EFI_SUCCESS);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(fw.configuration_table(DISPLAY_INFO_TABLE_GUID), record);
    EXPECT_EQ(fw.pool_blocks().at(record).type, EfiRuntimeServicesData);

    // Starts from zeros, so a byte that the set-up writes outside the expected fields fails the
    // comparison as well.
    std::vector<uint8_t> expected(64, 0);
    put(expected, 0x0f, 0x70, 1);
    put(expected, 0x12, 1024, 2);
    put(expected, 0x14, 768, 2);
    put(expected, 0x16, 32, 2);
    put(expected, 0x18, 0x12345000, 4);
    put(expected, 0x1c, 1032 * 4 * 768, 4);
    put(expected, 0x24, 1032 * 4, 2);
    // Width and shift pairs for red, green, blue and reserved: in this format red is the lowest
    // byte and the reserved byte the highest.
    const uint8_t fields[8] = {8, 0, 8, 8, 8, 16, 8, 24};
    // clang-format on
    memcpy(&expected[0x26], fields, 8);
    put(expected, 0x32, 1, 2);
    put(expected, 0x36, 1, 4);
    EXPECT_EQ(record_bytes(), expected);
    EXPECT_EQ(fw.output_utf8(), "");
}

TEST_F(graphics, RecordFieldsByFormatAndBase)
{
    // clang-format off
    struct {
        // Line length is pixels per scan line times depth: 810 * 24 / 8 = 2430. The gapped masks
        // span 12 bits, but their widths add up to 8, so 64 pixels take 64 bytes. In the last row
        // 65537 is stored as 1, 70000 as 4464 and 65600 as 64, and the size is the product of the
        // stored values, 64 * 4464. A base of 0x480000000 splits into 0x80000000 and 4, and turns
        // the flags from 1 to 3.
        const char *name;
        fake_mode mode;
        uint64_t base;
        uint8_t fields[8]; // red width, shift, green, blue, reserved
        uint16_t depth, line_length, width, height;
        uint32_t size, flags, base_high;
    } const cases[] = {
        {"bgr", {640, 480, PixelBlueGreenRedReserved8BitPerColor}, 0xa0000000,
         {8, 16, 8, 8, 8, 0, 8, 24}, 32, 2560, 640, 480, 2560u * 480, 1, 0},
        {"24-bit masks", {800, 600, PixelBitMask, RGB24_MASKS, 810}, 0x1000,
         {8, 16, 8, 8, 8, 0, 0, 0}, 24, 2430, 800, 600, 2430u * 600, 1, 0},
        {"gapped masks: depth is the sum of widths", {100, 10, PixelBitMask, {0xf, 0, 0xf00, 0}, 64},
         0x1000, {4, 0, 0, 0, 4, 8, 0, 0}, 8, 64, 100, 10, 640, 1, 0},
        {"base above 4 GiB", {640, 480, PixelBlueGreenRedReserved8BitPerColor}, 0x480000000ull,
         {8, 16, 8, 8, 8, 0, 8, 24}, 32, 2560, 640, 480, 2560u * 480, 3, 4},
        {"sizes stored modulo 65536", {65537, 70000, PixelBlueGreenRedReserved8BitPerColor, {}, 16400},
         0x1000, {8, 16, 8, 8, 8, 0, 8, 24}, 32, (uint16_t)(16400 * 4), 1, (uint16_t)70000,
         (uint32_t)(uint16_t)(16400 * 4) * (uint16_t)70000, 1, 0},
    };
    // clang-format on
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        fake_output &output = screens.add_output({c.mode}, 0, false, c.base);
        display_info info = {};
        // The 64 bytes announced for the handle buffer have room for the outputs of all five
        // cases, which stay registered as the loop goes on.
        ASSERT_EQ(setup_framebuffer(&info, &EFI_GRAPHICS_OUTPUT_PROTOCOL_GUID, 64), EFI_SUCCESS);
        // Compares eight bytes starting at red_width, which relies on the width and shift fields
        // lying side by side in display_info.
        EXPECT_EQ(memcmp(&info.red_width, c.fields, 8), 0);
        EXPECT_EQ(info.fb_depth, c.depth);
        EXPECT_EQ(info.fb_line_length, c.line_length);
        EXPECT_EQ(info.fb_width, c.width);
        EXPECT_EQ(info.fb_height, c.height);
        EXPECT_EQ(info.fb_size, c.size);
        EXPECT_EQ(info.fb_flags, c.flags);
        EXPECT_EQ(info.fb_base_low, (uint32_t)c.base);
        EXPECT_EQ(info.fb_base_high, c.base_high);
        // Out of the next case's way.
        output.mode.Info->PixelFormat = PixelBltOnly;
    }
}

TEST_F(graphics, ConsoleOutputIsPreferredAmongUsableOnes)
{
    // Three outputs separate the two rules: the first is usable but no console, the second is a
    // console but unusable, and the third is both and must win although it comes last.
    fake_output &first = screens.add_output({{640, 480}}, 0);
    fake_output &blt_console = screens.add_output({BLT_ONLY}, 0, true);
    fake_output &console = screens.add_output({{800, 600}}, 0, true);
    (void)first;
    (void)blt_console;
    set_up_graphics();
    ASSERT_EQ(status, EFI_SUCCESS);
    EXPECT_EQ(record->fb_width, 800) << "the usable console-out output";

    // Without a usable console-out output the first usable one is taken.
    console.mode.Info->PixelFormat = PixelBltOnly;
    // A second record, filled directly, so the installed one stays as it is for TearDown.
    display_info info = {};
    ASSERT_EQ(setup_framebuffer(&info, &EFI_GRAPHICS_OUTPUT_PROTOCOL_GUID, 64), EFI_SUCCESS);
    EXPECT_EQ(info.fb_width, 640);
}

TEST_F(graphics, NoUsableOutputWithdrawsTheTable)
{
    screens.add_output({BLT_ONLY}, 0, true);
    // Format 7 lies above PixelBltOnly and must count as unusable, just like blt-only itself.
    screens.add_output({{640, 480, 7}}, 0);
    screens.add_output({{640, 480, 0xffffffffu}}, 0); // negative: usable when read signed
    set_up_graphics();
    EXPECT_EQ(status, EFI_SUCCESS) << "a format of -1 reads as usable";

    // The first record has to go before the second set-up, which overwrites the pointer and would
    // leave the old record with no owner.
    remove_display_info_table(record);
    record = nullptr;
    screens.outputs[2].mode.Info->PixelFormat = PixelBltOnly;
    set_up_graphics();
    EXPECT_EQ(status, EFI_NOT_FOUND);
    // The helper saw the failure and withdrew the record, so neither the pointer nor the table
    // entry may remain.
    EXPECT_EQ(record, nullptr);
    EXPECT_EQ(fw.configuration_table(DISPLAY_INFO_TABLE_GUID), nullptr);
    EXPECT_EQ(fw.output_utf8(), "");
}

TEST_F(graphics, NoGraphicsHandleSkipsEverything)
{
    set_up_graphics();
    EXPECT_EQ(record, nullptr);
    // With no output the size query does not answer EFI_BUFFER_TOO_SMALL, so the helper stops
    // before the record is allocated.
    EXPECT_EQ(fw.count(fake_service::allocate_pool), 0u);
}

TEST_F(graphics, FailuresOfTheFirmwareServices)
{
    fw.fail(fake_service::allocate_pool, EFI_OUT_OF_RESOURCES);
    EXPECT_EQ(install_display_info_table(), nullptr);
    fw.fail(fake_service::install_configuration_table, EFI_OUT_OF_RESOURCES);
    EXPECT_EQ(install_display_info_table(), nullptr) << "and the record is freed";

    screens.add_output({{640, 480}}, 0);
    display_info info = {};
    // The record is a local here, so this allocation failure hits the set-up's own pool request
    // and not the record's.
    fw.fail(fake_service::allocate_pool, EFI_OUT_OF_RESOURCES);
    EXPECT_EQ(setup_framebuffer(&info, &EFI_GRAPHICS_OUTPUT_PROTOCOL_GUID, 8),
              EFI_OUT_OF_RESOURCES);
    // Makes the LocateHandle call inside setup_framebuffer fail. Its status must come back
    // unchanged, with the record still zero.
    fw.fail(fake_service::locate_handle, EFI_BUFFER_TOO_SMALL);
    EXPECT_EQ(setup_framebuffer(&info, &EFI_GRAPHICS_OUTPUT_PROTOCOL_GUID, 8),
              EFI_BUFFER_TOO_SMALL);
    EXPECT_EQ(info.display_type, 0) << "nothing filled";
    EXPECT_EQ(fw.output_utf8(), "");
}

TEST_F(graphics, FailedProtocolLookupPassesTheOutputOver)
{
    fake_output &refused = screens.add_output({{1024, 768}}, 0, true);
    screens.add_output({{640, 480}}, 0);
    // The predicate below captures the handle by value, so it doesn't depend on the reference to
    // the output.
    const EFI_HANDLE refused_handle = refused.handle;
    fw.fail_when(
        [refused_handle](const fake_call &call) {
            // Matches on handle and protocol together, so lookups of other protocols on this
            // handle, and of graphics on the other one, still go through. The GUID is read through
            // the call's pointer argument.
            return call.service == fake_service::handle_protocol &&
                   call.args[0] == (uint64_t)(uintptr_t)refused_handle &&
                   *(const EFI_GUID *)(uintptr_t)call.args[1] == EFI_GRAPHICS_OUTPUT_PROTOCOL_GUID;
        },
        EFI_DEVICE_ERROR);
    set_up_graphics();
    ASSERT_EQ(status, EFI_SUCCESS);
    EXPECT_EQ(record->fb_width, 640) << "the console output whose lookup failed is not taken";

    // With no other output the record is withdrawn.
    remove_display_info_table(record);
    record = nullptr;
    // Output 0 is still the one whose lookup is refused and output 1 turns blt-only, so nothing
    // usable is left.
    screens.outputs[1].mode.Info->PixelFormat = PixelBltOnly;
    fw.fail(fake_service::handle_protocol, EFI_DEVICE_ERROR);
    set_up_graphics();
    EXPECT_EQ(status, EFI_NOT_FOUND);
    EXPECT_EQ(fw.configuration_table(DISPLAY_INFO_TABLE_GUID), nullptr);
    EXPECT_EQ(fw.output_utf8(), "");
}

// A LocateHandle that fills the buffer but reports two handles more than
// it holds.
EFI_STATUS(EFIAPI *real_locate_handle)
(EFI_LOCATE_SEARCH_TYPE, const EFI_GUID *, void *, UINTN *, EFI_HANDLE *) = nullptr;
EFI_STATUS EFIAPI overreporting_locate_handle(EFI_LOCATE_SEARCH_TYPE type, const EFI_GUID *guid,
                                              void *key, UINTN *size, EFI_HANDLE *buffer)
{
    // The size query passes a null buffer and gets the true size. Only the call that fills a
    // buffer has its size inflated, so one real handle is reported as three.
    EFI_STATUS status = real_locate_handle(type, guid, key, size, buffer);
    if (status == EFI_SUCCESS && buffer)
        *size += 2 * sizeof(EFI_HANDLE);
    return status;
}

TEST_F(graphics, HandleCountBeyondTheBufferIsNotTrusted)
{
    fake_output &output = screens.add_output({{800, 600}}, 0);
    // The real service has to be saved before it is replaced, because the replacement calls
    // through this pointer.
    real_locate_handle = fw.boot_services()->LocateHandle;
    fw.boot_services()->LocateHandle = overreporting_locate_handle;
    set_up_graphics();
    // Put back before the ASSERT, which could leave the test early with the replacement still in
    // place.
    fw.boot_services()->LocateHandle = real_locate_handle;
    ASSERT_EQ(status, EFI_SUCCESS);
    EXPECT_EQ(record->fb_width, 800);
    // The handle count must be bounded by the buffer's size. Trusting the reported one would pass
    // two values from beyond the buffer to HandleProtocol.
    for (const fake_call &call : fw.calls_of(fake_service::handle_protocol))
        EXPECT_EQ(call.args[0], (uint64_t)(uintptr_t)output.handle)
            << "only handles from the buffer";
}

// The second argument lands in r.mode for both kinds of request: a mode number such as 4, or for a
// resolution its width, so 1024 by 768 is stored as mode 1024 and height 768. Fields not named
// here stay zero.
fb_request_record request(uint32_t kind, uint32_t mode_or_width, uint32_t height = 0,
                          int32_t format = FB_FORMAT_ANY, uint8_t depth = 0)
{
    fb_request_record r = {};
    r.kind = kind;
    r.mode = mode_or_width;
    r.height = height;
    r.format = format;
    r.depth = depth;
    return r;
}

// One output with the given modes, the current one cur; runs the set-up
// and returns the modes SetMode was asked for.
struct request_case {
    const char *name;
    fb_request_record request;
    uint32_t current;
    // The SetMode calls expected, in order. Empty means that SetMode must not be called, as when
    // the current mode already fits.
    std::vector<uint32_t> set_modes;
    // The complete console text expected, so an empty string also demands silence.
    const char *message;
};

// Runs one request against a fresh output. The output is spoiled afterwards, which leaves the
// newest one as the only candidate in the next check.
class graphics_request : public graphics {
protected:
    void check(const std::vector<fake_mode> &modes, const request_case &c)
    {
        SCOPED_TRACE(c.name);
        fake_output &output = screens.add_output(modes, c.current);
        fb_request = c.request;
        // Drops the text of earlier cases, since the message is compared with the entire output.
        fw.clear_output();
        display_info info = {};
        // Room for the outputs of the earlier cases too.
        const uint32_t size = (uint32_t)(screens.outputs.size() * sizeof(EFI_HANDLE));
        // Success is expected even where an error is printed: a request that can't be met leaves
        // the current mode in use and does not fail the set-up.
        EXPECT_EQ(setup_framebuffer(&info, &EFI_GRAPHICS_OUTPUT_PROTOCOL_GUID, size), EFI_SUCCESS);
        EXPECT_EQ(output.set_modes, c.set_modes);
        EXPECT_EQ(fw.output_utf8(), c.message);
        // The record must describe the mode in force after any switch, not the one that was
        // current at the start.
        EXPECT_EQ(info.fb_width, output.current_info.HorizontalResolution);
        output.mode.Info->PixelFormat = PixelBltOnly; // out of the next case's way
    }
};

// Modes 2, 3 and 4 share one resolution and differ in format and depth, so a request has to use
// those to tell them apart. Mode 5 is the largest, but its query fails, so it must never be
// chosen.
const std::vector<fake_mode> MODES = {
    {640, 480},                                                       // 0
    {800, 600, PixelRedGreenBlueReserved8BitPerColor},                // 1
    {1024, 768, PixelBltOnly},                                        // 2
    {1024, 768, PixelBitMask, RGB24_MASKS},                           // 3
    {1024, 768},                                                      // 4
    {1280, 1024, PixelBlueGreenRedReserved8BitPerColor, {}, 0, true}, // 5: query fails
};

// Modes 1 and 3 fail their QueryMode yet hand out their record: a failed
// query is passed over whatever the firmware wrote.
const std::vector<fake_mode> FAILING_QUERY_MODES = {
    {640, 480},                                                             // 0
    {1920, 1080, PixelBlueGreenRedReserved8BitPerColor, {}, 0, true, true}, // 1: largest
    {1024, 768},                                                            // 2
    {1280, 1024, PixelBlueGreenRedReserved8BitPerColor, {}, 0, true, true}, // 3
    {1280, 1024},                                                           // 4
};

// A mode number is checked in steps, each with its own message: range, then query, then pixel
// format. The six modes are numbered 0 to 5, so 6 is the first number out of range.
TEST_F(graphics_request, ModeNumber)
{
    // clang-format off
    const request_case cases[] = {
        {"the current mode", request(FB_REQUEST_MODE, 1), 1, {}, ""},
        {"another usable mode", request(FB_REQUEST_MODE, 4), 0, {4}, ""},
        {"MaxMode", request(FB_REQUEST_MODE, 6), 0, {},
         "EFI stub: ERROR: Requested mode is invalid\r\n"},
        {"query fails", request(FB_REQUEST_MODE, 5), 0, {},
         "EFI stub: ERROR: Couldn't get mode information\r\n"},
        {"unusable mode", request(FB_REQUEST_MODE, 2), 0, {}, "EFI stub: ERROR: Invalid PixelFormat\r\n"},
        {"no request", request(FB_REQUEST_NONE, 4), 3, {}, ""},
    };
    // clang-format on
    for (const request_case &c : cases)
        check(MODES, c);
    // clang-format off
    check(FAILING_QUERY_MODES, {"query fails, record written", request(FB_REQUEST_MODE, 1), 0, {},
                                "EFI stub: ERROR: Couldn't get mode information\r\n"});
    // clang-format on
}

// The current mode is tried first, then the others from the lowest number up. Format -1 and depth
// 0 match anything. With mode 4 current, a plain 1024x768 request stays there, but asking for
// depth 24 rules out its 32 bits and moves to mode 3.
TEST_F(graphics_request, Resolution)
{
    // clang-format off
    const request_case cases[] = {
        {"current mode matches before a lower one", request(FB_REQUEST_RESOLUTION, 1024, 768, -1, 0), 4,
         {}, ""},
        {"first usable match", request(FB_REQUEST_RESOLUTION, 1024, 768, -1, 0), 0, {3}, ""},
        {"format rgb never matches a bit-mask mode", request(FB_REQUEST_RESOLUTION, 1024, 768, 0, 0), 0,
         {}, "EFI stub: ERROR: Couldn't find requested mode\r\n"},
        {"format bgr", request(FB_REQUEST_RESOLUTION, 1024, 768, 1, 0), 0, {4}, ""},
        {"depth 24 is the bit-mask mode", request(FB_REQUEST_RESOLUTION, 1024, 768, -1, 24), 4, {3}, ""},
        {"depth 32 matches rgb", request(FB_REQUEST_RESOLUTION, 800, 600, -1, 32), 0, {1}, ""},
        {"a mode whose query fails is passed over", request(FB_REQUEST_RESOLUTION, 1280, 1024, -1, 0), 0,
         {}, "EFI stub: ERROR: Couldn't find requested mode\r\n"},
    };
    // Both mode 3 and mode 4 show 1280x1024 in these records, and the lower one must still lose
    // because its query failed.
    const request_case failing_query_cases[] = {
        {"a failed query's record is no match", request(FB_REQUEST_RESOLUTION, 1280, 1024, -1, 0), 0,
         {4}, ""},
        {"the only match's query fails", request(FB_REQUEST_RESOLUTION, 1920, 1080, -1, 0), 0, {},
         "EFI stub: ERROR: Couldn't find requested mode\r\n"},
    };
    // clang-format on
    for (const request_case &c : cases)
        check(MODES, c);
    for (const request_case &c : failing_query_cases)
        check(FAILING_QUERY_MODES, c);
}

// The largest area wins, then the greater depth: modes 3 and 4 both cover 786432 pixels, and 32
// bits beat 24. Area comes first, so 1024x768 at 16 bits beats 800x600 at 32.
TEST_F(graphics_request, Auto)
{
    // clang-format off
    const request_case cases[] = {
        {"largest usable area, then the greater depth", request(FB_REQUEST_AUTO, 0), 0, {4}, ""},
        {"the current mode keeps a tie", request(FB_REQUEST_AUTO, 0), 4, {}, ""},
    };
    const request_case failing_query_cases[] = {
        {"failed queries are passed over", request(FB_REQUEST_AUTO, 0), 0, {4}, ""},
        {"a failed query does not displace the current mode", request(FB_REQUEST_AUTO, 0), 4, {}, ""},
    };
    // clang-format on
    for (const request_case &c : cases)
        check(MODES, c);
    for (const request_case &c : failing_query_cases)
        check(FAILING_QUERY_MODES, c);

    // Area counts before depth.
    check({{640, 480}, {1024, 768, PixelBitMask, {0xf800, 0x7e0, 0x1f, 0}}, {800, 600}},
          {"greater area with smaller depth", request(FB_REQUEST_AUTO, 0), 0, {1}, ""});
    // 600x800 and 800x600 both cover 480000 pixels at 32 bits, so nothing but the number decides.
    check({{640, 480}, {600, 800}, {800, 600, PixelRedGreenBlueReserved8BitPerColor}},
          {"equal area and depth: the lower number", request(FB_REQUEST_AUTO, 0), 0, {1}, ""});
}

TEST_F(graphics_request, SetModeFailureKeepsTheCurrentMode)
{
    fake_output &output = screens.add_output(MODES, 0);
    output.set_mode_status = EFI_DEVICE_ERROR;
    fb_request = request(FB_REQUEST_MODE, 4);
    set_up_graphics();
    EXPECT_EQ(status, EFI_SUCCESS);
    // The fake notes the request even though it refuses it, which proves that the switch was tried
    // before the set-up fell back to mode 0.
    EXPECT_EQ(output.set_modes, std::vector<uint32_t>{4});
    EXPECT_EQ(fw.output_utf8(), "EFI stub: ERROR: Failed to set requested mode\r\n");
    EXPECT_EQ(record->fb_width, 640);
}

// Expected for MODES with mode 1 current. The range in the heading counts mode 5 although it gets
// no line of its own, and a bit-mask mode shows its depth, 24, in place of a format name.
const char LISTING[] = "Available graphics modes are 0-5\r\n"
                       "  * = current mode\r\n"
                       "  - = unusable mode\r\n"
                       "Mode   0   : Resolution 640x480-bgr\r\n"
                       "Mode   1 * : Resolution 800x600-rgb\r\n"
                       "Mode   2  -: Resolution 1024x768-blt\r\n"
                       "Mode   3   : Resolution 1024x768-24\r\n"
                       "Mode   4   : Resolution 1024x768-bgr\r\n"
                       "\r\nPress any key to continue (or wait 10 seconds)\r\n";

TEST_F(graphics, ListingWaitsForAKeyAndKeepsTheMode)
{
    fake_output &output = screens.add_output(MODES, 1);
    fb_request = request(FB_REQUEST_LIST, 0);
    log_threshold = 4;               // plain lines print whatever the threshold
    fw.press_key(0, u'x', 20000000); // 2 s
    set_up_graphics();
    EXPECT_EQ(status, EFI_SUCCESS);
    EXPECT_TRUE(output.set_modes.empty());
    EXPECT_EQ(fw.output_utf8(), LISTING) << "mode 5's query fails: a gap";
    // Fake time runs in units of 100 ns, so 20000000 is the two seconds at which the key arrives.
    EXPECT_EQ(fw.now, 20000000u) << "the key ended the wait";
    EXPECT_EQ(fw.count(fake_service::stall), 0u);
    EXPECT_EQ(record->fb_width, 800);
}

TEST_F(graphics, ListingWithoutKeyboardStallsTenSeconds)
{
    screens.add_output(MODES, 1);
    fb_request = request(FB_REQUEST_LIST, 0);
    fw.remove_con_in();
    set_up_graphics();
    EXPECT_EQ(fw.output_utf8(),
              std::string(LISTING) +
                  "EFI stub: ERROR: Unable to read key, continuing in 10 seconds\r\n");
    // Asserted, not just expected, because the next line indexes the first call.
    ASSERT_EQ(fw.count(fake_service::stall), 1u);
    // Stall takes microseconds, so 10000000 is ten seconds. The timed wait below reaches the same
    // ten seconds as 100000000 units of 100 ns.
    EXPECT_EQ(fw.calls_of(fake_service::stall)[0].args[0], 10000000u);
}

TEST_F(graphics, ListingWithoutAKeyEndsAfterTenSeconds)
{
    screens.add_output(MODES, 1);
    fb_request = request(FB_REQUEST_LIST, 0);
    set_up_graphics();
    EXPECT_EQ(fw.output_utf8(), LISTING);
    EXPECT_EQ(fw.now, 100000000u);
    // The wait must run on a timer alongside the keyboard. A Stall could not be cut short by a
    // key.
    EXPECT_EQ(fw.count(fake_service::stall), 0u);
}

} // namespace
