// What a target test program has: checks that print failures through
// semihosting and count them; test_main's return value is QEMU's exit code.
#pragma once

#include <stdint.h>

extern "C" {
// Implemented by each test program; 0 means every check passed.
int test_main(void);
[[noreturn]] void test_exit(int code);
uint32_t semihost_call(uint32_t operation, const void *parameter);
// r0, r1, r2 and the CPSR as QEMU entered the program.
extern uint32_t entry_registers[4];
}

void test_print(const char *text);
void test_print_hex(uint32_t value);

// Counts a failure and prints "FAIL: what (got X, expected Y)".
void expect_equal(uint32_t got, uint32_t expected, const char *what);
void expect_true(bool condition, const char *what);
// Failures so far: test_main returns this.
int test_failures(void);
