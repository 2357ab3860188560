// Re-entry with the MMU of the entry mode off (HYP or SVC).
#include "tests/target/hyp/reentry_setup.h"
#include "tests/target/common/target_test.h"

int test_main(void) { return run_reentry_case(false); }
