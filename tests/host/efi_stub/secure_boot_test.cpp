#include "efi_stub/secure_boot.h"

#include "fake_variables.h"
#include "stub_test.h"

namespace {

const uint32_t NON_VOLATILE = FAKE_VOLATILE_ATTRIBUTES | EFI_VARIABLE_NON_VOLATILE;
const int MISSING = -1;
const char ENABLED_LINE[] = "EFI stub: UEFI Secure Boot is enabled.\r\n";
const char UNKNOWN_LINE[] = "EFI stub: ERROR: Could not determine UEFI Secure Boot status.\r\n";

class secure_boot : public stub_test {};

void set_byte(fake_variables &variables, const char16_t *name, const EFI_GUID &vendor, int value,
              uint32_t attributes = FAKE_VOLATILE_ATTRIBUTES)
{
    if (value != MISSING)
        variables.set(name, vendor, {(uint8_t)value}, attributes);
}

TEST_F(secure_boot, StateFromTheThreeVariables)
{
    struct {
        const char *name;
        int secure_boot, setup_mode, mok_state; // MISSING: no such variable
        uint32_t mok_attributes;
        secure_boot_state expected;
    } const cases[] = {
        {"no SecureBoot", MISSING, 0, 1, FAKE_VOLATILE_ATTRIBUTES, SECURE_BOOT_DISABLED},
        {"SecureBoot 0 whatever the others", 0, 0, 2, NON_VOLATILE, SECURE_BOOT_DISABLED},
        {"setup mode", 1, 1, MISSING, 0, SECURE_BOOT_DISABLED},
        {"no SetupMode, no MokSBStateRT", 1, MISSING, MISSING, 0, SECURE_BOOT_ENABLED},
        {"volatile MokSBStateRT 1", 1, 0, 1, FAKE_VOLATILE_ATTRIBUTES, SECURE_BOOT_DISABLED},
        {"non-volatile MokSBStateRT 1", 1, 0, 1, NON_VOLATILE, SECURE_BOOT_ENABLED},
        {"volatile MokSBStateRT 2", 1, 0, 2, FAKE_VOLATILE_ATTRIBUTES, SECURE_BOOT_ENABLED},
        {"SetupMode 2 is not setup mode", 1, 2, MISSING, 0, SECURE_BOOT_ENABLED},
        {"SecureBoot 2 counts as on", 2, 0, MISSING, 0, SECURE_BOOT_ENABLED},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        fw.clear_output();
        fake_variables variables(fw);
        set_byte(variables, u"SecureBoot", EFI_GLOBAL_VARIABLE_GUID, c.secure_boot);
        set_byte(variables, u"SetupMode", EFI_GLOBAL_VARIABLE_GUID, c.setup_mode);
        set_byte(variables, u"MokSBStateRT", MOK_VARIABLE_GUID, c.mok_state, c.mok_attributes);

        EXPECT_EQ(query_secure_boot_state(), c.expected);
        EXPECT_EQ(fw.output_utf8(), c.expected == SECURE_BOOT_ENABLED ? ENABLED_LINE : "");
    }
}

TEST_F(secure_boot, VariablesUnderTheWrongVendorDoNotCount)
{
    fake_variables variables(fw);
    variables.set(u"SecureBoot", MOK_VARIABLE_GUID, {1});
    EXPECT_EQ(query_secure_boot_state(), SECURE_BOOT_DISABLED) << "no SecureBoot of its own";

    variables.set(u"SecureBoot", EFI_GLOBAL_VARIABLE_GUID, {1});
    variables.set(u"SetupMode", EFI_GLOBAL_VARIABLE_GUID, {0});
    variables.set(u"MokSBStateRT", EFI_GLOBAL_VARIABLE_GUID, {1});
    EXPECT_EQ(query_secure_boot_state(), SECURE_BOOT_ENABLED);
}

TEST_F(secure_boot, UnreadableSecureBootIsUnknown)
{
    fake_variables variables(fw);
    variables.set(u"SecureBoot", EFI_GLOBAL_VARIABLE_GUID, {1, 0});
    EXPECT_EQ(query_secure_boot_state(), SECURE_BOOT_UNKNOWN) << "two bytes: buffer too small";
    EXPECT_EQ(fw.output_utf8(), UNKNOWN_LINE);
    EXPECT_EQ(variables.reads, std::vector<std::u16string>{u"SecureBoot"});

    fw.clear_output();
    variables.fail(u"SecureBoot", EFI_DEVICE_ERROR);
    EXPECT_EQ(query_secure_boot_state(), SECURE_BOOT_UNKNOWN);
    EXPECT_EQ(fw.output_utf8(), UNKNOWN_LINE);
}

TEST_F(secure_boot, FailedReadsOfTheOtherTwoLeaveItEnabled)
{
    fake_variables variables(fw);
    variables.set(u"SecureBoot", EFI_GLOBAL_VARIABLE_GUID, {1});
    variables.set(u"SetupMode", EFI_GLOBAL_VARIABLE_GUID, {1, 1}); // too long: counts as 0
    variables.set(u"MokSBStateRT", MOK_VARIABLE_GUID, {1, 0});     // too long: ignored
    EXPECT_EQ(query_secure_boot_state(), SECURE_BOOT_ENABLED);

    // Each read offers exactly one byte; only MokSBStateRT asks for attributes.
    std::vector<fake_call> reads = fw.calls_of(fake_service::get_variable);
    ASSERT_EQ(reads.size(), 3u);
    for (const fake_call &call : reads)
        EXPECT_EQ(call.args[3], 1u);
    EXPECT_EQ(reads[0].args[2], 0u);
    EXPECT_EQ(reads[1].args[2], 0u);
    EXPECT_NE(reads[2].args[2], 0u);
}

TEST_F(secure_boot, FirmwareErrorsOnSetupModeAndMokStateLeaveItEnabled)
{
    struct {
        const char *name;
        const char16_t *failing;
        bool after_writing; // the failed read still delivered the byte
    } const cases[] = {
        {"SetupMode read fails: counts as 0", u"SetupMode", false},
        {"MokSBStateRT read fails", u"MokSBStateRT", false},
        {"MokSBStateRT read fails after delivering 1", u"MokSBStateRT", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        fw.clear_output();
        fake_variables variables(fw);
        // Each stored value alone would disable it: only the failing
        // read's value must not count.
        const bool setup_mode_fails = std::u16string(c.failing) == u"SetupMode";
        variables.set(u"SecureBoot", EFI_GLOBAL_VARIABLE_GUID, {1});
        variables.set(u"SetupMode", EFI_GLOBAL_VARIABLE_GUID, {uint8_t(setup_mode_fails ? 1 : 0)});
        variables.set(u"MokSBStateRT", MOK_VARIABLE_GUID, {uint8_t(setup_mode_fails ? 0 : 1)});
        variables.fail(c.failing, EFI_DEVICE_ERROR, c.after_writing);

        EXPECT_EQ(query_secure_boot_state(), SECURE_BOOT_ENABLED);
        EXPECT_EQ(fw.output_utf8(), ENABLED_LINE);
    }
}

} // namespace
