#include "efi_stub/fb_options.h"

#include "common/string.h"
#include "efi_stub/char_class.h"
#include "efi_stub/numbers.h"
#include "efi_stub/stub_globals.h"

namespace {

bool ends_item(const char *p)
{
    return *p == ',' || *p == 0;
}

// Each reader returns the end of its item when the item has its form, else
// null, and changes fb_request only on success.

const char *read_mode_item(const char *p)
{
    if (!has_prefix(p, "mode="))
        return nullptr;
    const char *end;
    uint32_t mode = (uint32_t)parse_unsigned_number(p + 5, &end, 0);
    if (!ends_item(end))
        return nullptr;
    fb_request.kind = FB_REQUEST_MODE;
    fb_request.mode = mode;
    return end;
}

const char *read_resolution_item(const char *p)
{
    if (!char_is_decimal_digit(*p))
        return nullptr;
    const char *end;
    uint32_t width = (uint32_t)parse_unsigned_number(p, &end, 10);
    if (*end != 'x' || !char_is_decimal_digit(end[1]))
        return nullptr;
    uint32_t height = (uint32_t)parse_unsigned_number(end + 1, &end, 10);

    int32_t format = FB_FORMAT_ANY;
    uint8_t depth = 0;
    if (*end == '-') {
        end++;
        if (has_prefix(end, "rgb")) {
            format = FB_FORMAT_RGB;
            end += 3;
        } else if (has_prefix(end, "bgr")) {
            format = FB_FORMAT_BGR;
            end += 3;
        } else if (char_is_decimal_digit(*end)) {
            depth = (uint8_t)parse_unsigned_number(end, &end, 10);
        } else {
            return nullptr;
        }
    }
    if (!ends_item(end))
        return nullptr;
    fb_request.kind = FB_REQUEST_RESOLUTION;
    fb_request.width = width;
    fb_request.height = height;
    fb_request.format = format;
    fb_request.depth = depth;
    return end;
}

const char *read_word_item(const char *p, const char *word, uint32_t kind)
{
    if (!has_prefix(p, word) || !ends_item(p + strlen(word)))
        return nullptr;
    fb_request.kind = kind;
    return p + strlen(word);
}

} // namespace

int has_prefix(const char *text, const char *word)
{
    return strncmp(text, word, strlen(word)) == 0 ? 1 : 0;
}

void parse_fb_options(const char *text)
{
    const char *p = text;
    while (*p) {
        const char *end = read_mode_item(p);
        if (!end)
            end = read_resolution_item(p);
        if (!end)
            end = read_word_item(p, "auto", FB_REQUEST_AUTO);
        if (!end)
            end = read_word_item(p, "list", FB_REQUEST_LIST);
        if (!end) {
            end = p;
            while (!ends_item(end))
                end++;
        }
        p = *end == ',' ? end + 1 : end;
    }
}
