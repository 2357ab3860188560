#include "efi_stub/tpm_log.h"

#include "common/byte_order.h"
#include "common/string.h"
#include "efi_stub/config_table.h"
#include "efi_stub/console.h"
#include "efi_stub/stub_globals.h"

namespace {

const uint32_t EV_NO_ACTION = 3;
const uint32_t TCG_1_2_EVENT_HEADER_SIZE = 32; // its data size word sits at 28
const uint32_t SPEC_ID_SIGNATURE_OFFSET = 32;
const uint32_t SPEC_ID_ALGORITHM_COUNT_OFFSET = 56;
const uint32_t SPEC_ID_ALGORITHMS_OFFSET = 60;
const uint32_t FINAL_EVENTS_OFFSET = 16;
const char SPEC_ID_SIGNATURE[16] = "Spec ID Event03";
// A TPM keeps one PCR bank per hash algorithm and implements a handful at
// most; a larger count is no log, and would make every event's walk as
// long as the count says.
const uint32_t MAX_DIGEST_ALGORITHMS = 16;

bool is_spec_id_header(const uint8_t *header)
{
    if (load_le32(header) != 0 || load_le32(header + 4) != EV_NO_ACTION)
        return false;
    for (uint32_t i = 8; i < 28; i++)
        if (header[i] != 0)
            return false;
    return memcmp(header + SPEC_ID_SIGNATURE_OFFSET, SPEC_ID_SIGNATURE, sizeof SPEC_ID_SIGNATURE) ==
           0;
}

// Digest size of the algorithm as the header lists it, or -1.
int32_t digest_size(const uint8_t *header, uint32_t algorithm_count, uint16_t algorithm)
{
    const uint8_t *pair = header + SPEC_ID_ALGORITHMS_OFFSET;
    for (uint32_t i = 0; i < algorithm_count; i++, pair += 4)
        if (load_le16(pair) == algorithm)
            return load_le16(pair + 2);
    return -1;
}

// Sum of the measurable events at the start of the final-events table.
uint32_t final_events_size(const uint8_t *header)
{
    const uint8_t *table = (const uint8_t *)find_configuration_table(
        EFI_TCG2_FINAL_EVENTS_TABLE_GUID);
    if (!table)
        return 0;
    int32_t count = (int32_t)(uint32_t)load_le64(table + 8);
    uint32_t sum = 0;
    for (int32_t i = 0; i < count; i++) {
        uint32_t size = agile_event_size(table + FINAL_EVENTS_OFFSET + sum, header);
        if (size == 0 || sum + size < sum)
            break;
        sum += size;
    }
    return sum;
}

} // namespace

uint32_t agile_event_size(const void *event_address, const void *header_address)
{
    const uint8_t *event = (const uint8_t *)event_address;
    const uint8_t *header = (const uint8_t *)header_address;
    if (!is_spec_id_header(header))
        return 0;
    uint32_t algorithm_count = load_le32(header + SPEC_ID_ALGORITHM_COUNT_OFFSET);
    if (algorithm_count == 0 || algorithm_count > MAX_DIGEST_ALGORITHMS ||
        algorithm_count != load_le32(event + 8))
        return 0;
    // The algorithm list lies inside the header's own data: a count beyond
    // it would walk memory that is not the header, for as long as it says.
    const uint64_t list_end = SPEC_ID_ALGORITHMS_OFFSET + 4 * (uint64_t)algorithm_count;
    if (list_end > TCG_1_2_EVENT_HEADER_SIZE + (uint64_t)load_le32(header + 28))
        return 0;

    // Digest sizes are 16-bit, so this offset cannot wrap before the data
    // size is added.
    uint64_t offset = 12;
    for (uint32_t i = 0; i < algorithm_count; i++) {
        int32_t size = digest_size(header, algorithm_count, load_le16(event + offset));
        if (size < 0)
            return 0;
        offset += 2 + (uint32_t)size;
        if (offset > 0xffffffffu)
            return 0;
    }
    uint32_t data_size = load_le32(event + offset);
    if (load_le32(event + 4) == 0 && data_size == 0)
        return 0;
    offset += 4 + (uint64_t)data_size;
    if (offset > 0xffffffffu)
        return 0;
    return (uint32_t)offset;
}

void install_tpm_event_log(void)
{
    EFI_BOOT_SERVICES *boot = system_table->BootServices;
    EFI_TCG2_PROTOCOL *tcg2 = nullptr;
    if (EFI_ERROR(boot->LocateProtocol(&EFI_TCG2_PROTOCOL_GUID, nullptr, (void **)&tcg2)))
        return;

    EFI_PHYSICAL_ADDRESS first = 0, last = 0;
    BOOLEAN truncated = 0;
    uint8_t version = EFI_TCG2_EVENT_LOG_FORMAT_TCG_2;
    EFI_STATUS status = tcg2->GetEventLog(tcg2, EFI_TCG2_EVENT_LOG_FORMAT_TCG_2, &first, &last,
                                          &truncated);
    if (EFI_ERROR(status) || first == 0) {
        version = EFI_TCG2_EVENT_LOG_FORMAT_TCG_1_2;
        status = tcg2->GetEventLog(tcg2, EFI_TCG2_EVENT_LOG_FORMAT_TCG_1_2, &first, &last,
                                   &truncated);
        if (EFI_ERROR(status) || first == 0)
            return;
    }
    const uint8_t *first_event = (const uint8_t *)(uintptr_t)first;
    const uint8_t *last_event = (const uint8_t *)(uintptr_t)last;

    // The firmware's addresses and sizes are checked before they size a
    // copy: a last event below the first, or a size that wraps, is no log.
    uint64_t log_size = 0;
    if (last_event) {
        if (last_event < first_event)
            return;
        uint64_t last_size = version == EFI_TCG2_EVENT_LOG_FORMAT_TCG_1_2
                                 ? TCG_1_2_EVENT_HEADER_SIZE + (uint64_t)load_le32(last_event + 28)
                                 : agile_event_size(last_event, first_event);
        log_size = (uint64_t)(uintptr_t)(last_event - first_event) + last_size;
        if (log_size > 0xffffffffu - 12)
            return;
    }

    tpm_log_record *record = nullptr;
    if (EFI_ERROR(boot->AllocatePool(EfiLoaderData, (UINTN)log_size + 12, (void **)&record))) {
        log_message(LOG_ERROR "ERROR: Unable to allocate memory for event log\n");
        return;
    }
    memset(record, 0, (size_t)log_size + 12);
    record->log_size = (uint32_t)log_size;
    record->final_events_size = version == EFI_TCG2_EVENT_LOG_FORMAT_TCG_2
                                    ? final_events_size(first_event)
                                    : 0;
    record->log_format = version;
    memcpy(record->log_bytes, first_event, (size_t)log_size);

    if (EFI_ERROR(boot->InstallConfigurationTable(&TPM_LOG_TABLE_GUID, record)))
        boot->FreePool(record);
}
