#include "efi_stub/config_table.h"

#include "common/string.h"
#include "efi_stub/stub_globals.h"

void *find_configuration_table(EFI_GUID guid)
{
    const EFI_CONFIGURATION_TABLE *tables = system_table->ConfigurationTable;
    for (UINTN i = 0; i < system_table->NumberOfTableEntries; i++) {
        if (memcmp(&tables[i].VendorGuid, &guid, sizeof guid) == 0)
            return tables[i].VendorTable;
    }
    return nullptr;
}
