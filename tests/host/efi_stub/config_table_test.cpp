#include "efi_stub/config_table.h"
#include "stub_test.h"

namespace {

class config_table : public stub_test {};

const EFI_GUID kFirst = {0x11111111, 0x2222, 0x3333, {1, 2, 3, 4, 5, 6, 7, 8}};
const EFI_GUID kSecond = {0x11111111, 0x2222, 0x3333, {1, 2, 3, 4, 5, 6, 7, 9}};

TEST_F(config_table, FirstEntryWithTheGuidOrNull)
{
    int a, b, c;
    EFI_CONFIGURATION_TABLE entries[] = {{kSecond, &a}, {kFirst, &b}, {kFirst, &c}};

    system_table->NumberOfTableEntries = 0;
    system_table->ConfigurationTable = entries;
    EXPECT_EQ(find_configuration_table(kFirst), nullptr) << "no entries";

    system_table->NumberOfTableEntries = 3;
    EXPECT_EQ(find_configuration_table(kFirst), &b) << "the first of two under one GUID";
    EXPECT_EQ(find_configuration_table(kSecond), &a);

    system_table->NumberOfTableEntries = 1;
    EXPECT_EQ(find_configuration_table(kFirst), nullptr) << "entries past the count are not read";
}

} // namespace
