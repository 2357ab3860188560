#include "tests/kernel/console.h"

#include "tests/common/semihosting.h"
#include "tests/kernel/cpu.h"

namespace {

// MIDR implementer and primary part number, variant and revision masked.
constexpr uint32_t part_mask = 0xff00fff0;

inline volatile uint32_t &reg(uint32_t base, uint32_t offset)
{
    return *reinterpret_cast<volatile uint32_t *>(base + offset);
}

} // namespace

UartChoice choose_uart(bool midr_known, uint32_t midr, uint32_t entry)
{
    if (!midr_known)
        return {UartKind::none, 0};
    switch (midr & part_mask) {
    case 0x4100c0f0: // Cortex-A15
    case 0x4100c070: // Cortex-A7
        // virt keeps RAM below 2 GiB; vexpress-a15 has it at 0x80000000.
        if (entry >= 0x80000000u)
            return {UartKind::pl011, 0x1c090000};
        if (entry >= 0x40000000u)
            return {UartKind::pl011, 0x09000000};
        return {UartKind::none, 0};
    case 0x4100c090: // Cortex-A9: vexpress-a9
    case 0x4100c080: // Cortex-A8: realview-pb-a8
    case 0x4100b020: // ARM11MPCore: realview-eb-mpcore
        return {UartKind::pl011, 0x10009000};
    case 0x4100b760: // ARM1176: raspi0
        return {UartKind::pl011, 0x20201000};
    case 0x4100b360: // ARM1136
    case 0x41009260: // ARM926
    case 0x41009460: // ARM946
    case 0x4100a260: // ARM1026
    case 0x4100c150: // Cortex-R5: all on versatilepb
        return {UartKind::pl011, 0x101f1000};
    case 0x6900b110: // SA1110: collie
        return {UartKind::sa1100, 0x80010000};
    case 0x69004110: // PXA270: mainstone's FFUART
        return {UartKind::ns16550_stride4, 0x40100000};
    case 0x54009250: // TI925T: sx1
        return {UartKind::ns16550_stride4, 0xfffb0000};
    default: return {UartKind::none, 0};
    }
}

Console::Console(UartChoice uart) : uart_(uart)
{
    switch (uart_.kind) {
    case UartKind::pl011:
        reg(uart_.base, 0x30) |= 0x101; // UARTCR: UARTEN, TXE
        break;
    case UartKind::sa1100:
        reg(uart_.base, 0x0c) |= 0x2; // UTCR3: transmitter enable
        break;
    default: break;
    }
}

void Console::uart_put(char c)
{
    const uint32_t ch = static_cast<unsigned char>(c);
    switch (uart_.kind) {
    case UartKind::pl011:
        while (reg(uart_.base, 0x18) & 0x20) {
        } // UARTFR.TXFF
        reg(uart_.base, 0x00) = ch;
        break;
    case UartKind::ns16550_stride4:
        while (!(reg(uart_.base, 0x14) & 0x20)) {
        } // LSR.THRE
        reg(uart_.base, 0x00) = ch;
        break;
    case UartKind::sa1100:
        while (!(reg(uart_.base, 0x20) & 0x4)) {
        } // UTSR1.TNF
        reg(uart_.base, 0x14) = ch;
        break;
    case UartKind::none: break;
    }
}

void Console::put_char(char c)
{
    if (uart_.kind != UartKind::none) {
        if (c == '\n')
            uart_put('\r');
        uart_put(c);
        return;
    }
    // Semihosting writes whole lines; keep room for the terminator.
    if (used_ + 1 < sizeof line_)
        line_[used_++] = c;
    if (c == '\n') {
        line_[used_] = '\0';
        semihost_call(SEMIHOSTING_SYS_WRITE0, line_);
        used_ = 0;
    }
}

void Console::put(const char *s)
{
    while (*s)
        put_char(*s++);
}

void Console::put_hex(uint32_t value)
{
    put("0x");
    for (int shift = 28; shift >= 0; shift -= 4) {
        const uint32_t digit = (value >> shift) & 0xf;
        put_char(static_cast<char>(digit < 10 ? '0' + digit : 'a' + digit - 10));
    }
}

void Console::begin_line()
{
    put("demo kernel: ");
}

void Console::end_line()
{
    put_char('\n');
}
