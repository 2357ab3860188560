#include "efi_stub/secure_boot.h"

#include "efi_stub/console.h"
#include "efi_stub/stub_globals.h"

namespace {

const CHAR16 SECURE_BOOT_NAME[] = u"SecureBoot";
const CHAR16 SETUP_MODE_NAME[] = u"SetupMode";
const CHAR16 MOK_SB_STATE_NAME[] = u"MokSBStateRT";

// Every variable read here is one byte; a longer one fails with
// EFI_BUFFER_TOO_SMALL and leaves *value alone.
EFI_STATUS read_byte_variable(const CHAR16 *name, const EFI_GUID *vendor, uint32_t *attributes,
                              uint8_t *value)
{
    UINTN size = 1;
    return system_table->RuntimeServices->GetVariable(name, vendor, attributes, &size, value);
}

} // namespace

secure_boot_state query_secure_boot_state(void)
{
    uint8_t secure_boot = 0;
    EFI_STATUS status = read_byte_variable(SECURE_BOOT_NAME, &EFI_GLOBAL_VARIABLE_GUID, nullptr,
                                           &secure_boot);
    if (status == EFI_NOT_FOUND)
        return SECURE_BOOT_DISABLED;
    if (EFI_ERROR(status)) {
        log_message(LOG_ERROR "ERROR: Could not determine UEFI Secure Boot status.\n");
        return SECURE_BOOT_UNKNOWN;
    }

    // A failed read leaves the preset 0: not in setup mode.
    uint8_t setup_mode = 0;
    read_byte_variable(SETUP_MODE_NAME, &EFI_GLOBAL_VARIABLE_GUID, nullptr, &setup_mode);
    if (secure_boot == 0 || setup_mode == 1)
        return SECURE_BOOT_DISABLED;

    // Only a volatile variable counts: a non-volatile one could have been
    // planted by the operating system.
    uint32_t attributes = 0;
    uint8_t mok_state = 0;
    status = read_byte_variable(MOK_SB_STATE_NAME, &MOK_VARIABLE_GUID, &attributes, &mok_state);
    if (!EFI_ERROR(status) && !(attributes & EFI_VARIABLE_NON_VOLATILE) && mok_state == 1)
        return SECURE_BOOT_DISABLED;

    log_message(LOG_INFO "UEFI Secure Boot is enabled.\n");
    return SECURE_BOOT_ENABLED;
}
