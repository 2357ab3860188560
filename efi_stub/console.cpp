#include "efi_stub/console.h"

#include <stdarg.h>

#include "efi_stub/format.h"
#include "efi_stub/stub_globals.h"

namespace {

const uint32_t LOG_BUFFER_SIZE = 256;
// A character adds at most two units (CR LF or a surrogate pair), so a
// chunk flushed at 126 pending units never holds more than 127.
const uint32_t CHUNK_FLUSH_UNITS = 126;

unsigned leading_ones(uint8_t byte)
{
    unsigned count = 0;
    while (byte & 0x80) {
        count++;
        byte = (uint8_t)(byte << 1);
    }
    return count;
}

// Decodes one UTF-8 sequence of the lead byte's length, shortest form
// only and no surrogates. Returns the bytes used, 0 when rejected. Stops at
// the first byte that is not a continuation, so never reads past the NUL.
unsigned decode_utf8(const uint8_t *text, uint32_t *code_point)
{
    unsigned length = leading_ones(text[0]);
    if (length < 2 || length > 4)
        return 0;
    uint32_t value = text[0] & ((1u << (7 - length)) - 1);
    for (unsigned i = 1; i < length; i++) {
        if ((text[i] & 0xc0) != 0x80)
            return 0;
        value = value * 64 + (text[i] & 0x3f);
    }
    if (value >= 0x110000 || (value >= 0xd800 && value <= 0xdfff))
        return 0;
    unsigned shortest = 1 + (value > 0x7f) + (value >= 0x800) + (value >= 0x10000);
    if (length != shortest)
        return 0;
    *code_point = value;
    return length;
}

} // namespace

EFI_STATUS console_write_utf16(const CHAR16 *text)
{
    EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *con_out = system_table->ConOut;
    return con_out->OutputString(con_out, text);
}

void console_write_utf8(const char *text)
{
    CHAR16 chunk[130];
    uint32_t pending = 0;
    const uint8_t *p = (const uint8_t *)text;

    while (*p) {
        if (*p == '\n')
            chunk[pending++] = '\r';
        uint32_t code_point;
        unsigned used = decode_utf8(p, &code_point);
        if (used == 0) {
            code_point = *p;
            used = 1;
        }
        if (code_point < 0x10000) {
            chunk[pending++] = (CHAR16)code_point;
        } else {
            chunk[pending++] = (CHAR16)(0xd800 + ((code_point - 0x10000) >> 10));
            chunk[pending++] = (CHAR16)(0xdc00 + (code_point & 0x3ff));
        }
        p += used;
        if (pending >= CHUNK_FLUSH_UNITS || *p == 0) {
            chunk[pending] = 0;
            console_write_utf16(chunk);
            pending = 0;
        }
    }
}

int32_t log_message(const char *format, ...)
{
    int32_t threshold = log_threshold;

    if (format[0] == '\001' && format[1] >= '0' && format[1] <= '7') {
        if (format[1] - '0' >= threshold)
            return 0;
        console_write_utf8("EFI stub: ");
        format += 2;
    } else {
        if (threshold < 0)
            return 0;
        if (format[0] == '\001' && format[1] == 'c')
            format += 2;
    }

    char buffer[LOG_BUFFER_SIZE];
    va_list args;
    va_start(args, format);
    int32_t length = format_string_va(buffer, LOG_BUFFER_SIZE, format, args);
    va_end(args);

    console_write_utf8(buffer);
    if (length >= (int32_t)LOG_BUFFER_SIZE) {
        console_write_utf8("[Message truncated]\n");
        return -1;
    }
    return length;
}

EFI_STATUS wait_for_key_or_timeout(uint32_t microseconds, EFI_INPUT_KEY *key)
{
    EFI_SIMPLE_TEXT_INPUT_PROTOCOL *con_in = system_table->ConIn;
    if (!con_in)
        return EFI_UNSUPPORTED;
    EFI_BOOT_SERVICES *boot = system_table->BootServices;

    EFI_EVENT timer;
    EFI_STATUS status = boot->CreateEvent(EVT_TIMER, 0, nullptr, nullptr, &timer);
    if (EFI_ERROR(status))
        return status;

    // Timer units are 100 ns.
    status = boot->SetTimer(timer, TimerRelative, (uint64_t)microseconds * 10);
    if (EFI_ERROR(status)) {
        boot->CloseEvent(timer);
        return status;
    }

    EFI_EVENT events[2] = {con_in->WaitForKey, timer};
    UINTN index = 0;
    status = boot->WaitForEvent(2, events, &index);
    if (!EFI_ERROR(status)) {
        if (index == 0)
            status = con_in->ReadKeyStroke(con_in, key);
        else
            status = EFI_TIMEOUT;
    }
    boot->CloseEvent(timer);
    return status;
}
