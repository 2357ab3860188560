/*
 * Prints through semihosting and keeps one failure counter, which both expect functions raise and
 * test_failures returns. A failed check does not stop the program, so later checks still run and
 * add to the count.
 */
#include "tests/target/common/target_test.h"

#include "tests/common/semihosting.h"

namespace {
int failures;
} // namespace

void test_print(const char *text)
{
    semihost_call(SEMIHOSTING_SYS_WRITE0, text);
}

void test_print_hex(uint32_t value)
{
    char text[11] = "0x";
    for (int i = 0; i < 8; i++) {
        // Highest digit first: the shift falls from 28 to 0, so 0x1a prints as 0x0000001a.
        const uint32_t nibble = (value >> (28 - 4 * i)) & 15;
        text[2 + i] = char(nibble < 10 ? '0' + nibble : 'a' + nibble - 10);
    }
    text[10] = 0;
    test_print(text);
}

void expect_equal(uint32_t got, uint32_t expected, const char *what)
{
    if (got == expected)
        return;
    failures++;
    test_print("FAIL: ");
    test_print(what);
    test_print(" (got ");
    test_print_hex(got);
    test_print(", expected ");
    test_print_hex(expected);
    test_print(")\n");
}

void expect_true(bool condition, const char *what)
{
    if (condition)
        return;
    failures++;
    test_print("FAIL: ");
    test_print(what);
    test_print("\n");
}

int test_failures(void)
{
    return failures;
}
