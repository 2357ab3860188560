// uefi_reentry with the MMU of the entry mode on (HYP or SVC).
#include "tests/target/common/target_test.h"
#include "tests/target/hyp/entry_harness.h"

int test_main(void)
{
    return run_entry_case(entry_test::Entry::uefi_reentry_mmu_on);
}
