// The decompressor's one way to fail: a silent halt with a fixed message.
#pragma once

extern "C" {
// The decompressor has no console on either start path: emits nothing.
void output_text(const char *text);
[[noreturn]] void halt_with_message(const char *text);
[[noreturn]] void report_division_by_zero(void);
[[noreturn]] void report_stack_corruption(void);
[[noreturn]] void report_buffer_overflow(const char *routine);
}
