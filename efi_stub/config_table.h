// Lookup in the firmware's configuration-table list.
#pragma once

#include "efi_stub/uefi.h"

// The VendorTable of the first entry whose VendorGuid equals guid, or null.
// Nothing is cached: every call scans the list again.
void *find_configuration_table(EFI_GUID guid);
