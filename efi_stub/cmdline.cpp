#include "efi_stub/cmdline.h"

#include "efi_stub/char_class.h"
#include "efi_stub/console.h"
#include "efi_stub/format.h"
#include "efi_stub/stub_globals.h"

// UTF-8 bytes the load options will take: whole characters up to the
// first NUL or LF, cut before the last unquoted blank when 1024 bytes or
// more would be needed. Only the units inside the options are read.
static uint32_t measure_load_options(const CHAR16 *units, uint32_t unit_count)
{
    uint32_t count = 0;
    uint32_t cut_point = 0;
    bool quoted = false;

    for (uint32_t i = 0; i < unit_count; i++) {
        uint32_t unit = units[i];
        uint32_t length;
        if (unit < 0x80) {
            if (unit == 0 || unit == '\n')
                break;
            if (unit == '"')
                quoted = !quoted;
            else if (!quoted && char_is_blank((char)unit))
                cut_point = count;
            length = 1;
        } else if (unit < 0x800) {
            length = 2;
        } else if (unit >= 0xd800 && unit <= 0xdbff) {
            if (i + 1 == unit_count)
                break;
            uint32_t next = units[i + 1];
            if (next >= 0xdc00 && next <= 0xdfff) {
                length = 4;
                i++;
            } else {
                length = 3; // becomes U+FFFD
            }
        } else {
            length = 3;
        }

        if (count + length >= COMMAND_LINE_MAX_SIZE) {
            log_message(LOG_ERROR "ERROR: Command line is too long: truncated to %d bytes\n",
                        (int)cut_point);
            return cut_point;
        }
        count += length;
    }
    return count;
}

char *load_options_to_command_line(EFI_LOADED_IMAGE_PROTOCOL *image, uint32_t *size)
{
    const CHAR16 *options = (const CHAR16 *)image->LoadOptions;
    uint32_t count = 0;
    if (options)
        count = measure_load_options(options, image->LoadOptionsSize / 2);

    void *buffer = nullptr;
    EFI_STATUS status = system_table->BootServices->AllocatePool(EfiLoaderData, count + 1, &buffer);
    if (EFI_ERROR(status))
        return nullptr;

    // The formatter writes whole characters up to count bytes, so it never
    // reads a unit the measuring walk did not.
    format_string((char *)buffer, count + 1, "%.*ls", (int)count, options);
    *size = count + 1;
    return (char *)buffer;
}
