// Line output of the demo kernel: the board's UART when the processor and
// the kernel's own address identify the machine, semihosting otherwise.
#pragma once

#include <stdint.h>

enum class UartKind { none, pl011, ns16550_stride4, sa1100 };

struct UartChoice {
    UartKind kind;
    uint32_t base;
};

// Machine guess from MIDR and the running address (RAM region).
UartChoice choose_uart(bool midr_known, uint32_t midr, uint32_t entry);

class Console {
public:
    explicit Console(UartChoice uart);
    void put(const char *s);
    void put_hex(uint32_t value);
    void end_line();
    // Starts a line with the prefix tests look for.
    void begin_line();

private:
    void put_char(char c);
    void uart_put(char c);

    UartChoice uart_;
    char line_[160];
    unsigned used_ = 0;
};
