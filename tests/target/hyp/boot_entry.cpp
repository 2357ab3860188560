// The boot-loader entry at the image's first byte, MMU off.
#include "tests/target/common/target_test.h"
#include "tests/target/hyp/entry_harness.h"

int test_main(void)
{
    return run_entry_case(entry_test::Entry::boot_entry);
}
