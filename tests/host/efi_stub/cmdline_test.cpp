#include <memory>
#include <string>
#include <vector>

#include "efi_stub/cmdline.h"
#include "stub_test.h"

namespace {

class cmdline_test : public stub_test {
protected:
    // The options live in a heap block of exactly their size, so the
    // sanitizer catches any read past LoadOptionsSize.
    std::unique_ptr<char16_t[]> options;
    EFI_LOADED_IMAGE_PROTOCOL image{};
    uint32_t size = 0xdeadbeef;

    std::string convert(const std::u16string &units, uint32_t byte_size)
    {
        options.reset(new char16_t[units.size() ? units.size() : 1]);
        std::copy(units.begin(), units.end(), options.get());
        image.LoadOptions = options.get();
        image.LoadOptionsSize = byte_size;
        return convert_image();
    }

    std::string convert(const std::u16string &units)
    {
        return convert(units, (uint32_t)(units.size() * 2));
    }

    std::string convert_image()
    {
        char *line = load_options_to_command_line(&image, &size);
        EXPECT_NE(line, nullptr);
        if (!line)
            return "<null>";
        std::string text(line);
        auto blocks = fw.pool_blocks();
        auto it = blocks.find(line);
        EXPECT_NE(it, blocks.end());
        if (it != blocks.end()) {
            EXPECT_EQ(it->second.type, EfiLoaderData);
            EXPECT_EQ(it->second.size, size);
        }
        fw.free_pool(line);
        return text;
    }
};

std::u16string ascii(const std::string &text)
{
    return std::u16string(text.begin(), text.end());
}

TEST_F(cmdline_test, no_options_give_an_empty_line)
{
    EXPECT_EQ(convert_image(), "");
    EXPECT_EQ(size, 1u);
    EXPECT_EQ(convert(u"a", 1), "");
    EXPECT_EQ(size, 1u);
    EXPECT_EQ(convert(u"", 0), "");
    EXPECT_EQ(size, 1u);
}

TEST_F(cmdline_test, ends_at_lf_nul_or_the_size)
{
    EXPECT_EQ(convert(u"a\nb"), "a");
    EXPECT_EQ(convert(std::u16string(u"a\0b", 3)), "a");
    EXPECT_EQ(convert(u"ab", 3), "a"); // odd last byte ignored
    EXPECT_EQ(convert(u"root=/dev/vda quiet"), "root=/dev/vda quiet");
    EXPECT_EQ(size, 20u);
    EXPECT_TRUE(fw.output.empty());
}

TEST_F(cmdline_test, encodes_utf8)
{
    struct encode_case {
        std::u16string units;
        std::string bytes;
    };
    const encode_case cases[] = {
        {u"\u0080", "\xc2\x80"},
        {u"\u0800", "\xe0\xa0\x80"},
        {u"\U0001F600", "\xf0\x9f\x98\x80"},
        {std::u16string(1, (char16_t)0xdc00) + u"x", "\xef\xbf\xbdx"},
        {std::u16string(1, (char16_t)0xd800) + u"x", "\xef\xbf\xbdx"},
        {u"x" + std::u16string(1, (char16_t)0xd800), "x"}, // high surrogate last: dropped
    };
    for (const encode_case &c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(convert(c.units), c.bytes);
        EXPECT_EQ(size, c.bytes.size() + 1);
    }
}

// Counted as U+FFFD but not written: the formatter writes no high surrogate
// that would exactly fill the precision.
TEST_F(cmdline_test, lone_high_surrogate_before_the_end_is_counted_not_written)
{
    std::u16string units = u"a";
    units += (char16_t)0xd800;
    EXPECT_EQ(convert(units + u"\nrest"), "a");
    EXPECT_EQ(size, 5u);
}

TEST_F(cmdline_test, length_limit)
{
    EXPECT_EQ(convert(ascii(std::string(1023, 'a'))), std::string(1023, 'a'));
    EXPECT_EQ(size, 1024u);
    EXPECT_TRUE(fw.output.empty());

    EXPECT_EQ(convert(ascii(std::string(1024, 'a'))), "");
    EXPECT_EQ(size, 1u);
    EXPECT_EQ(fw.output_utf8(),
              "EFI stub: ERROR: Command line is too long: truncated to 0 bytes\r\n");

    // A two-byte character that would end at byte 1024.
    EXPECT_EQ(convert(ascii(std::string(1022, 'a')) + u"\u00e9"), "");
}

TEST_F(cmdline_test, long_text_is_cut_at_the_last_unquoted_blank)
{
    // The 1024th byte is a blank: the first 1023 bytes stay.
    EXPECT_EQ(convert(ascii(std::string(1023, 'a') + " b")), std::string(1023, 'a'));

    std::string words;
    while (words.size() < 1100)
        words += "word ";
    fw.clear_output();
    std::string kept = convert(ascii(words));
    size_t last_blank = words.rfind(' ', 1023);
    EXPECT_EQ(kept, words.substr(0, last_blank));
    EXPECT_EQ(fw.output_utf8(), "EFI stub: ERROR: Command line is too long: truncated to " +
                                    std::to_string(last_blank) + " bytes\r\n");

    // Blanks inside quotes are no cut points.
    std::string quoted = "x \"" + std::string(600, 'q') + " " + std::string(600, 'q') + "\"";
    EXPECT_EQ(convert(ascii(quoted)), "x");
    EXPECT_EQ(convert(ascii("\"" + std::string(600, 'q') + " " + std::string(600, 'q'))), "");
}

TEST_F(cmdline_test, pool_failure_gives_null_and_leaves_the_size)
{
    fw.fail(fake_service::allocate_pool, EFI_OUT_OF_RESOURCES);
    options.reset(new char16_t[2]{'a', 0});
    image.LoadOptions = options.get();
    image.LoadOptionsSize = 4;
    EXPECT_EQ(load_options_to_command_line(&image, &size), nullptr);
    EXPECT_EQ(size, 0xdeadbeefu);
}

} // namespace
