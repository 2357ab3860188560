// Stand-ins for the decompressor code that the EFI stub calls: the jump
// into the re-entry point is recorded and ends the test's boot by throwing.
#pragma once

#include <stdint.h>

struct fake_reentry_call {
    bool taken = false;
    uint32_t kernel_dest = 0;
    const void *tree = nullptr;
    uint32_t tree_size = 0;
};

extern fake_reentry_call fake_reentry;

// Thrown by uefi_reentry: nothing returns from it.
struct fake_reentry_taken {};
