#include <string>
#include <vector>

#include "efi_stub/console.h"
#include "stub_test.h"

namespace {

class console_test : public stub_test {};

std::u16string units(std::initializer_list<char16_t> list)
{
    return std::u16string(list);
}

TEST_F(console_test, levels_print_below_the_threshold)
{
    struct level_case {
        const char *format;
        const char *text;
        bool at_4, at_7, at_10;
    };
    const level_case cases[] = {
        {LOG_ERROR "ERROR: e\n", "ERROR: e\r\n", true, true, true},
        {LOG_WARNING "WARNING: w\n", "WARNING: w\r\n", false, true, true},
        {LOG_INFO "i\n", "i\r\n", false, true, true},
        {LOG_DEBUG "DEBUG: d\n", "DEBUG: d\r\n", false, false, true},
        {"\001"
         "5"
         "five",
         "five", false, true, true},
        {"\001"
         "0"
         "zero",
         "zero", true, true, true},
    };
    for (const level_case &c : cases) {
        for (int threshold : {4, 7, 10}) {
            SCOPED_TRACE(std::string(c.text) + " at " + std::to_string(threshold));
            bool prints = threshold == 4 ? c.at_4 : threshold == 7 ? c.at_7 : c.at_10;
            log_threshold = threshold;
            fw.clear_output();
            int32_t result = log_message(c.format);
            if (prints) {
                EXPECT_EQ(fw.output_utf8(), std::string("EFI stub: ") + c.text);
                EXPECT_EQ(result, (int32_t)strlen(c.format) - 2);
            } else {
                EXPECT_EQ(fw.count(fake_service::output_string), 0u);
                EXPECT_EQ(result, 0);
            }
            fw.calls.clear();
        }
    }
}

TEST_F(console_test, prefix_is_its_own_write_even_for_empty_text)
{
    EXPECT_EQ(log_message(LOG_INFO), 0);
    ASSERT_EQ(fw.writes.size(), 1u);
    EXPECT_EQ(fw.writes[0], u"EFI stub: ");
    fw.clear_output();
    EXPECT_EQ(log_message(LOG_INFO "n=%d", 42), 4);
    ASSERT_EQ(fw.writes.size(), 2u);
    EXPECT_EQ(fw.writes[1], u"n=42");
}

TEST_F(console_test, messages_without_a_level)
{
    EXPECT_EQ(log_message("plain\n"), 6);
    EXPECT_EQ(fw.output_utf8(), "plain\r\n");

    fw.clear_output();
    EXPECT_EQ(log_message(LOG_CONTINUE "cont"), 4);
    EXPECT_EQ(fw.output_utf8(), "cont");

    fw.clear_output();
    EXPECT_EQ(log_message("\001"
                          "9rest"),
              6);
    EXPECT_EQ(fw.output, units({0x0001, '9', 'r', 'e', 's', 't'}));

    fw.clear_output();
    log_threshold = 10;
    log_message("\001"
                "8x"); // no pair: no level, no prefix
    EXPECT_EQ(fw.output, units({0x0001, '8', 'x'}));

    fw.clear_output();
    log_threshold = -1;
    EXPECT_EQ(log_message("plain"), 0);
    EXPECT_EQ(log_message(LOG_ERROR "ERROR: x"), 0);
    EXPECT_TRUE(fw.output.empty());
}

TEST_F(console_test, truncation_at_256_bytes)
{
    std::string fits(255, 'a');
    EXPECT_EQ(log_message("%s", fits.c_str()), 255);
    EXPECT_EQ(fw.output_utf8(), fits);

    fw.clear_output();
    std::string too_long(256, 'b');
    EXPECT_EQ(log_message(LOG_ERROR "%s", too_long.c_str()), -1);
    EXPECT_EQ(fw.output_utf8(), "EFI stub: " + std::string(255, 'b') + "[Message truncated]\r\n");
}

TEST_F(console_test, utf8_decoding)
{
    struct decode_case {
        const char *bytes;
        std::u16string expected;
    };
    const decode_case cases[] = {
        {"a\nb", units({'a', 0x0d, 0x0a, 'b'})},
        {"\xc3\xa9", units({0x00e9})},
        {"\xe2\x82\xac", units({0x20ac})},
        {"\xf0\x9f\x98\x80", units({0xd83d, 0xde00})},
        {"\xf4\x8f\xbf\xbf", units({0xdbff, 0xdfff})},
        {"\xc0\x80", units({0x00c0, 0x0080})},                 // overlong
        {"\xe0\x80\xaf", units({0x00e0, 0x0080, 0x00af})},     // overlong
        {"\xed\xa0\x80", units({0x00ed, 0x00a0, 0x0080})},     // surrogate
        {"\xf4\x90\x80\x80", units({0xf4, 0x90, 0x80, 0x80})}, // above U+10FFFF
        {"\xc3", units({0x00c3})},                             // lead byte before the NUL
        {"\xe2\x82", units({0x00e2, 0x0082})},
        {"\x80z", units({0x0080, 'z'})}, // stray continuation
        {"\xf8\xff", units({0x00f8, 0x00ff})},
        {"\xc3(", units({0x00c3, '('})},
    };
    for (const decode_case &c : cases) {
        SCOPED_TRACE(c.bytes);
        fw.clear_output();
        console_write_utf8(c.bytes);
        EXPECT_EQ(fw.output, c.expected);
    }
    fw.calls.clear();
    console_write_utf8("");
    EXPECT_EQ(fw.count(fake_service::output_string), 0u);
}

TEST_F(console_test, chunks_of_at_most_127_units)
{
    console_write_utf8(std::string(300, 'x').c_str());
    ASSERT_EQ(fw.writes.size(), 3u);
    EXPECT_EQ(fw.writes[0].size(), 126u);
    EXPECT_EQ(fw.writes[1].size(), 126u);
    EXPECT_EQ(fw.writes[2].size(), 48u);

    // A two-unit character met with 125 units pending ends a 127-unit chunk.
    for (const char *tail : {"\n", "\xf0\x9f\x98\x80"}) {
        fw.clear_output();
        console_write_utf8((std::string(125, 'y') + tail + "z").c_str());
        ASSERT_EQ(fw.writes.size(), 2u);
        EXPECT_EQ(fw.writes[0].size(), 127u);
        EXPECT_EQ(fw.writes[1], u"z");
    }
}

TEST_F(console_test, failing_output_loses_only_that_chunk)
{
    fw.fail(fake_service::output_string, EFI_DEVICE_ERROR);
    console_write_utf8(std::string(130, 'q').c_str());
    EXPECT_EQ(fw.count(fake_service::output_string), 2u);
    EXPECT_EQ(fw.output, std::u16string(4, u'q'));
}

class wait_for_key_test : public stub_test {};

TEST_F(wait_for_key_test, without_con_in)
{
    fw.remove_con_in();
    EFI_INPUT_KEY key{};
    EXPECT_EQ(wait_for_key_or_timeout(1000, &key), EFI_UNSUPPORTED);
    EXPECT_EQ(fw.count(fake_service::create_event), 0u);
}

TEST_F(wait_for_key_test, timer_first)
{
    EFI_INPUT_KEY key{};
    fw.press_key(0, 'k', 100000001); // just too late
    EXPECT_EQ(wait_for_key_or_timeout(10000000, &key), EFI_TIMEOUT);
    auto create = fw.calls_of(fake_service::create_event);
    ASSERT_EQ(create.size(), 1u);
    EXPECT_EQ(create[0].args[0], EVT_TIMER);
    EXPECT_EQ(create[0].args[1], 0u);
    EXPECT_EQ(create[0].args[2], 0u);
    auto timer = fw.calls_of(fake_service::set_timer);
    ASSERT_EQ(timer.size(), 1u);
    EXPECT_EQ(timer[0].args[1], TimerRelative);
    EXPECT_EQ(timer[0].args[2], 100000000u);
    EXPECT_EQ(fw.count(fake_service::read_key_stroke), 0u);
    EXPECT_EQ(fw.count(fake_service::close_event), 1u);
}

TEST_F(wait_for_key_test, trigger_time_is_a_64_bit_product)
{
    EFI_INPUT_KEY key{};
    EXPECT_EQ(wait_for_key_or_timeout(0xffffffffu, &key), EFI_TIMEOUT);
    EXPECT_EQ(fw.calls_of(fake_service::set_timer)[0].args[2], 0xffffffffull * 10);
}

TEST_F(wait_for_key_test, key_first)
{
    fw.press_key(0x17, u'\u00e9', 5000);
    EFI_INPUT_KEY key{};
    EXPECT_EQ(wait_for_key_or_timeout(10000000, &key), EFI_SUCCESS);
    EXPECT_EQ(key.ScanCode, 0x17);
    EXPECT_EQ(key.UnicodeChar, u'\u00e9');
    EXPECT_EQ(fw.count(fake_service::close_event), 1u);
}

TEST_F(wait_for_key_test, failing_services_return_their_status)
{
    struct failure_case {
        fake_service service;
        EFI_STATUS status;
        size_t closes;
    };
    const failure_case cases[] = {
        {fake_service::create_event, EFI_OUT_OF_RESOURCES, 0},
        {fake_service::set_timer, EFI_INVALID_PARAMETER, 1},
        {fake_service::wait_for_event, EFI_UNSUPPORTED, 1},
        {fake_service::read_key_stroke, EFI_DEVICE_ERROR, 1},
    };
    for (const failure_case &c : cases) {
        SCOPED_TRACE(fake_service_name(c.service));
        fake_firmware &f = fw;
        f.calls.clear();
        f.fail(c.service, c.status);
        f.press_key(0, 'k', f.now);
        EFI_INPUT_KEY key{};
        EXPECT_EQ(wait_for_key_or_timeout(1000, &key), c.status);
        EXPECT_EQ(f.count(fake_service::close_event), c.closes);
        EXPECT_EQ(f.open_events(), 0u);
        // use up a key left unread
        EFI_INPUT_KEY drain;
        f.read_key_stroke(f.system_table()->ConIn, &drain);
    }
}

} // namespace
