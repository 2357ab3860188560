/*
 * Builds one seed record out of fresh firmware random bytes and an earlier seed, and publishes it
 * as a configuration table. The earlier record stays intact until the new table is installed, so a
 * failure can discard the new record and leave the old one in force. A second routine hands out
 * plain random bytes and shares only the protocol lookup.
 */
#include "efi_stub/rng_seed.h"

#include "common/string.h"
#include "efi_stub/config_table.h"
#include "efi_stub/console.h"
#include "efi_stub/stub_globals.h"

namespace {

EFI_STATUS locate_rng(EFI_RNG_PROTOCOL **rng)
{
    return system_table->BootServices->LocateProtocol(&EFI_RNG_PROTOCOL_GUID, nullptr,
                                                      (void **)rng);
}

// The seed bytes are secret: they never go back to the pool uncleared.
void discard_seed(rng_seed_record *record, uint32_t size, const rng_seed_record *earlier)
{
    // size must span the whole record: after a failed install it may also hold a copy of the
    // earlier seed.
    memset(record, 0, size);
    system_table->BootServices->FreePool(record);
    log_message(LOG_WARNING "WARNING: Failed to obtain seed from EFI_RNG_PROTOCOL\n");
    if (earlier)
        log_message(LOG_WARNING "WARNING: Retaining bootloader-supplied seed only");
}

} // namespace

EFI_STATUS install_rng_seed(void)
{
    EFI_BOOT_SERVICES *boot = system_table->BootServices;
    EFI_RNG_PROTOCOL *rng = nullptr;
    EFI_STATUS status = locate_rng(&rng);
    if (EFI_ERROR(status))
        return status;

    rng_seed_record *earlier = (rng_seed_record *)find_configuration_table(SEED_TABLE_GUID);
    // A seed above the limit is not merged, and the steps after the install leave it alone. An
    // earlier seed of 32 bytes gives a record of 4 + 32 + 32 = 68 bytes and a seed_size of 64.
    uint32_t kept = earlier && earlier->seed_size <= RNG_SEED_MAX_KEPT ? earlier->seed_size : 0;
    uint32_t record_size = sizeof(rng_seed_record) + RNG_SEED_FRESH_BYTES + kept;

    rng_seed_record *record = nullptr;
    // ACPI reclaim memory outlives boot services, so the kernel can still read the record.
    status = boot->AllocatePool(EfiACPIReclaimMemory, record_size, (void **)&record);
    if (EFI_ERROR(status)) {
        log_message(LOG_WARNING "WARNING: Failed to allocate memory for RNG seed.\n");
        if (earlier)
            log_message(LOG_WARNING "WARNING: Retaining bootloader-supplied seed only");
        return status;
    }

    status = rng->GetRNG(rng, &EFI_RNG_ALGORITHM_RAW, RNG_SEED_FRESH_BYTES, record->seed_bytes);
    // Only an unsupported raw algorithm leads to a second try; other errors end the attempt.
    if (status == EFI_UNSUPPORTED)
        status = rng->GetRNG(rng, nullptr, RNG_SEED_FRESH_BYTES, record->seed_bytes);
    if (EFI_ERROR(status)) {
        discard_seed(record, record_size, earlier);
        return status;
    }

    record->seed_size = RNG_SEED_FRESH_BYTES + kept;
    if (kept > 0)
        memcpy(record->seed_bytes + RNG_SEED_FRESH_BYTES, earlier->seed_bytes, kept);

    status = boot->InstallConfigurationTable(&SEED_TABLE_GUID, record);
    if (EFI_ERROR(status)) {
        discard_seed(record, record_size, earlier);
        return status;
    }

    // The earlier seed now lives on in the new table only.
    if (kept > 0) {
        memset(earlier->seed_bytes, 0, kept);
        boot->FreePool(earlier);
    }
    return EFI_SUCCESS;
}

EFI_STATUS read_rng_bytes(uint32_t size, uint8_t *buffer)
{
    EFI_RNG_PROTOCOL *rng = nullptr;
    EFI_STATUS status = locate_rng(&rng);
    if (EFI_ERROR(status))
        return status;
    return rng->GetRNG(rng, nullptr, size, buffer);
}
