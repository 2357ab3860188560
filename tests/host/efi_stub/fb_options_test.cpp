/*
 * Feeds option strings to parse_fb_options and compares the global fb_request with an expected
 * record. The parser takes comma-separated items in order; a valid item overwrites the fields it
 * concerns, and an invalid one is skipped. fb_request carries over from call to call, so each test
 * clears it before parsing.
 */
#include <string>

#include "efi_stub/fb_options.h"
#include "stub_test.h"

// Global, where ADL finds them for fb_request_record.
bool operator==(const fb_request_record &a, const fb_request_record &b)
{
    return a.kind == b.kind && a.mode == b.mode && a.height == b.height && a.format == b.format &&
           a.depth == b.depth;
}

std::ostream &operator<<(std::ostream &out, const fb_request_record &r)
{
    // The plus promotes the 8-bit depth to int; without it the stream would print a character.
    return out << "{kind " << r.kind << ", mode/width " << r.mode << ", height " << r.height
               << ", format " << r.format << ", depth " << +r.depth << "}";
}

namespace {

fb_request_record mode(uint32_t n)
{
    // The braced value fills the slot that holds either the mode number or the width, so comparing
    // mode covers both.
    return {FB_REQUEST_MODE, {n}, 0, 0, 0};
}
fb_request_record resolution(uint32_t w, uint32_t h, int32_t format, uint8_t depth)
{
    return {FB_REQUEST_RESOLUTION, {w}, h, format, depth};
}
const fb_request_record unchanged = {};

TEST(parse_fb_options, grammar)
{
    struct grammar_case {
        const char *text;
        fb_request_record expected;
    };
    // Mode numbers follow C notation: 0x10 is 16, 010 is octal 8, and 09 is refused. Values wrap
    // silently: 4294967297 is 2^32 + 1 and becomes 1, and a depth of 256 becomes 0 in eight bits.
    // An item that sets only the kind keeps older values, so "1024x768,auto" still carries 1024
    // and 768.
    const grammar_case cases[] = {
        {"", unchanged},
        {",,auto,,", {FB_REQUEST_AUTO, {0}, 0, 0, 0}},
        {"mode=", mode(0)},
        {"mode=,", mode(0)},
        {"mode=7", mode(7)},
        {"mode=0x10", mode(16)},
        {"mode=0X1f", mode(31)},
        {"mode=010", mode(8)},
        {"mode=4294967297", mode(1)},
        {"mode=09", unchanged},
        {"mode=12abc", unchanged},
        {"mode=0x", unchanged},
        {"mode=-1", unchanged},
        {"Mode=1", unchanged},
        {"1024x768", resolution(1024, 768, FB_FORMAT_ANY, 0)},
        {"1024x768-rgb", resolution(1024, 768, FB_FORMAT_RGB, 0)},
        {"1024x768-bgr", resolution(1024, 768, FB_FORMAT_BGR, 0)},
        {"800x600-16", resolution(800, 600, FB_FORMAT_ANY, 16)},
        {"800x600-256", resolution(800, 600, FB_FORMAT_ANY, 0)},
        {"4294967297x2", resolution(1, 2, FB_FORMAT_ANY, 0)},
        {"1024X768", unchanged},
        {"1024x768-RGB", unchanged},
        {"1024x768-", unchanged},
        {"1024x768-rgbx", unchanged},
        {"1024x768-16a", unchanged},
        {"0x10x20", unchanged},
        {"x768", unchanged},
        {"1024x", unchanged},
        {"1024xa", unchanged},
        {"Auto", unchanged},
        {"autox", unchanged},
        {" auto", unchanged},
        {"auto ", unchanged},
        {"listx", unchanged},
        {"auto,1024x768", resolution(1024, 768, FB_FORMAT_ANY, 0)},
        {"1024x768,auto", {FB_REQUEST_AUTO, {1024}, 768, FB_FORMAT_ANY, 0}},
        {"list,junk", {FB_REQUEST_LIST, {0}, 0, 0, 0}},
        {"mode=3,list", {FB_REQUEST_LIST, {3}, 0, 0, 0}},
        {"list,mode=3", mode(3)},
        {"junk,mode=5,", mode(5)},
    };
    for (const grammar_case &c : cases) {
        SCOPED_TRACE(c.text);
        fb_request = {};
        std::string text = c.text;
        parse_fb_options(text.c_str());
        EXPECT_EQ(fb_request, c.expected);
        // The parser must leave the caller's string unmodified.
        EXPECT_EQ(text, c.text);
    }
}

TEST(parse_fb_options, later_calls_override_and_invalid_items_keep_the_request)
{
    fb_request = {};
    parse_fb_options("800x600-bgr");
    parse_fb_options("junk,Auto");
    EXPECT_EQ(fb_request, resolution(800, 600, FB_FORMAT_BGR, 0));
    parse_fb_options("list");
    EXPECT_EQ(fb_request, (fb_request_record{FB_REQUEST_LIST, {800}, 600, FB_FORMAT_BGR, 0}));
    parse_fb_options("mode=2");
    // The mode number replaces the 800 in the shared slot, while height and format remain from the
    // first call.
    EXPECT_EQ(fb_request, (fb_request_record{FB_REQUEST_MODE, {2}, 600, FB_FORMAT_BGR, 0}));
    fb_request = {};
}

TEST(has_prefix, compares_the_word_length)
{
    // The second argument is the word that must match in full, so an empty word matches any text.
    EXPECT_EQ(has_prefix("auto", "auto"), 1);
    EXPECT_EQ(has_prefix("autox", "auto"), 1);
    EXPECT_EQ(has_prefix("aut", "auto"), 0);
    EXPECT_EQ(has_prefix("", ""), 1);
    EXPECT_EQ(has_prefix("x", ""), 1);
}

} // namespace
