// A copy of the firmware's TPM event log as a configuration table of the
// stub's own, so that the kernel finds it after boot services are gone.
#pragma once

#include <stdint.h>

#include "efi_stub/uefi.h"

static constexpr EFI_GUID TPM_LOG_TABLE_GUID = {
    0xb7799cb0, 0xeca2, 0x4943, {0x96, 0x67, 0x1f, 0xae, 0x07, 0xb7, 0x47, 0xfa}};

// EfiLoaderData pool of log_size + 12 bytes, cleared before it is filled.
struct [[gnu::packed]] tpm_log_record {
    uint32_t log_size;
    // Bytes of the events the firmware's final-events table held at copy
    // time; 0 for a 1.2-format log or without that table.
    uint32_t final_events_size;
    uint8_t log_format; // EFI_TCG2_EVENT_LOG_FORMAT_TCG_1_2 or _TCG_2
    uint8_t log_bytes[];
};
static_assert(sizeof(tpm_log_record) == 9);

// Copies the crypto-agile log, else the 1.2-format log, of EFI_TCG2_PROTOCOL
// into a tpm_log_record installed under TPM_LOG_TABLE_GUID. Without the
// protocol or a log, or with a log whose addresses and sizes do not add
// up, nothing is installed.
void install_tpm_event_log(void);

// Size in bytes of a crypto-agile event, measured with the digest sizes
// that the log's Spec ID header event lists; 0 when the header is not one
// (its algorithm list, of at most 16 entries, must fit in its own event
// data),
// the event uses an algorithm it does not list, the event is empty (type
// and data size 0) or its size does not fit in 32 bits.
uint32_t agile_event_size(const void *event, const void *header);
