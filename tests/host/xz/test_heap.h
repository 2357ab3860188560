// Allocation hooks for host runs of the XZ decoder: served by malloc, every
// request recorded, and the Nth request can be made to fail.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <vector>

namespace test_heap {

// Forgets the recorded requests; fail_at = N makes the Nth request from now
// (1-based) return NULL, 0 never fails.
void reset(int fail_at = 0);
// Sizes of the requests since reset, in order (failed ones included).
const std::vector<int32_t> &requests();
// Blocks handed out and not yet released.
int live_blocks();

} // namespace test_heap
