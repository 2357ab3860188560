// The firmware's Secure Boot state, from the UEFI variables "SecureBoot",
// "SetupMode" and "MokSBStateRT".
#pragma once

#include <stdint.h>

#include "efi_stub/uefi.h"

enum secure_boot_state : uint32_t {
    SECURE_BOOT_UNKNOWN = 1, // "SecureBoot" could not be read
    SECURE_BOOT_DISABLED = 2,
    SECURE_BOOT_ENABLED = 3,
};

// Vendor GUID of the shim's "MokSBStateRT" variable.
static constexpr EFI_GUID MOK_VARIABLE_GUID = {
    0x605dab50, 0xe046, 0x4300, {0xab, 0xb6, 0x3d, 0xd8, 0x10, 0xdd, 0x8b, 0x23}};

// Disabled when "SecureBoot" is missing or 0, when the firmware is in
// setup mode, or when a volatile "MokSBStateRT" of 1 says the shim turned
// validation off; unknown (with an error message) when "SecureBoot" cannot
// be read; else enabled (with an info message).
secure_boot_state query_secure_boot_state(void);
