#include "efi_stub/options.h"

#include "common/string.h"
#include "efi_stub/char_class.h"
#include "efi_stub/fb_options.h"
#include "efi_stub/numbers.h"
#include "efi_stub/stub_globals.h"

namespace {

const uint32_t OPTIONS_MAX_LENGTH = 1023;

void apply_efi_option_list(const char *list)
{
    nochunk = (uint8_t)option_list_contains(list, "nochunk");
    novamap = (uint8_t)option_list_contains(list, "novamap");
    spare_option_flag = 0;
    if (option_list_contains(list, "disable_early_pci_dma"))
        disable_early_pci_dma = 1;
    if (option_list_contains(list, "no_disable_early_pci_dma"))
        disable_early_pci_dma = 0;
    if (option_list_contains(list, "debug"))
        log_threshold = 10;
}

// Acts on one argument; false for the "--" that ends parsing.
bool apply_argument(const char *name, const char *value)
{
    if (!value && strcmp(name, "--") == 0)
        return false;
    if (strcmp(name, "nokaslr") == 0) {
        nokaslr = 1;
    } else if (strcmp(name, "quiet") == 0) {
        log_threshold = 4;
    } else if (strcmp(name, "noinitrd") == 0) {
        noinitrd = 1;
    } else if (strcmp(name, "efi") == 0) {
        if (value)
            apply_efi_option_list(value);
    } else if (strcmp(name, "video") == 0) {
        if (value && strncmp(value, "efifb:", 6) == 0)
            parse_fb_options(value + 6);
    }
    return true;
}

} // namespace

char *skip_whitespace(char *text)
{
    while (char_is_blank(*text))
        text++;
    return text;
}

char *split_next_argument(char *position, char **name, char **value)
{
    bool opened_by_quote = false;
    bool quoted = false;
    if (*position == '"') {
        position++;
        opened_by_quote = true;
        quoted = true;
    }
    char *token = position;

    uint32_t length = 0;
    int64_t split = -1;
    for (;; length++) {
        char c = token[length];
        if (c == 0 || (!quoted && char_is_blank(c)))
            break;
        if (split < 0 && c == '=' && length != 0)
            split = length;
        else if (c == '"')
            quoted = !quoted;
    }
    char *terminator = token + length;
    char *last = length ? terminator - 1 : nullptr;

    *name = token;
    *value = nullptr;
    if (split >= 0) {
        token[split] = 0;
        char *v = token + split + 1;
        if (*v == '"') {
            v++;
            if (*last == '"')
                *last = 0;
        }
        *value = v;
    }
    if (opened_by_quote && last && *last == '"')
        *last = 0;

    char *next = terminator;
    if (*terminator) {
        *terminator = 0;
        next = terminator + 1;
    }
    return skip_whitespace(next);
}

int option_list_contains(const char *list, const char *word)
{
    size_t word_length = strlen(word);
    if (word_length == 0)
        return 0;
    const char *item = list;
    for (;;) {
        if (strncmp(item, word, word_length) == 0 &&
            (item[word_length] == ',' || item[word_length] == 0))
            return 1;
        const char *comma = strchr(item, ',');
        if (!comma)
            return 0;
        item = comma + 1;
    }
}

EFI_STATUS apply_command_line_options(const char *command_line)
{
    if (!command_line)
        return EFI_SUCCESS;

    size_t length = strnlen(command_line, OPTIONS_MAX_LENGTH);
    void *copy = nullptr;
    EFI_STATUS status = system_table->BootServices->AllocatePool(EfiLoaderData, length + 1, &copy);
    if (EFI_ERROR(status))
        return status;
    char *text = (char *)copy;
    memcpy(text, command_line, length);
    text[length] = 0;

    char *position = skip_whitespace(text);
    while (*position) {
        char *name;
        char *value;
        position = split_next_argument(position, &name, &value);
        if (!apply_argument(name, value))
            break;
    }

    system_table->BootServices->FreePool(copy);
    return EFI_SUCCESS;
}

int parse_int_list_item(const char **text, int32_t *value)
{
    const char *p = *text;
    if (!p || !*p)
        return 0;
    bool negative = *p == '-';
    if (negative)
        p++;
    const char *end;
    uint32_t number = (uint32_t)parse_unsigned_number(p, &end, 0);
    if (negative)
        number = 0u - number;
    if (value)
        *value = (int32_t)number;
    *text = end;
    if (end == p)
        return 0;
    if (*end == ',') {
        *text = end + 1;
        return 2;
    }
    if (*end == '-')
        return 3;
    return 1;
}

const char *parse_int_list(const char *text, int32_t slot_count, int32_t *values)
{
    // Counted in 64 bits: ranges of any two 32-bit numbers cannot wrap it.
    int64_t i = 1;
    while (slot_count == 0 || i < slot_count) {
        int32_t *slot = slot_count ? &values[i] : &values[0];
        int result = parse_int_list_item(&text, slot);
        if (result == 0)
            break;
        if (result == 1) {
            i++;
            break;
        }
        if (result == 2) {
            i++;
            continue;
        }

        // A range: text is on its '-'. Its end is read again as the next
        // item, so only the numbers below it are stored here.
        int32_t start = *slot;
        int32_t end = parse_signed_number(text + 1, nullptr, 0);
        text++;
        int64_t room = slot_count ? slot_count - i : 0;
        int64_t stored = 0;
        for (int64_t n = start; n < end && stored < room; n++)
            values[i + stored++] = (int32_t)n;
        if (end < start)
            break;
        i += (int64_t)end - start;
        // A range that ran past the slots ends the list: the count covers
        // only what was stored.
        if (slot_count && i >= slot_count) {
            i = slot_count;
            break;
        }
    }
    values[0] = (int32_t)(i - 1);
    return text;
}

uint64_t parse_size_with_suffix(const char *text, const char **end)
{
    const char *p;
    uint64_t value = parse_unsigned_number(text, &p, 0);
    unsigned shift = 0;
    switch (*p) {
    case 'E':
    case 'e': shift = 60; break;
    case 'P':
    case 'p': shift = 50; break;
    case 'T':
    case 't': shift = 40; break;
    case 'G':
    case 'g': shift = 30; break;
    case 'M':
    case 'm': shift = 20; break;
    case 'K':
    case 'k': shift = 10; break;
    }
    if (shift) {
        value <<= shift;
        p++;
    }
    if (end)
        *end = p;
    return value;
}

int spare_flag_query(void)
{
    return spare_option_flag == 0 ? 1 : 0;
}
