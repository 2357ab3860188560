// A fake EFI_TCG2_PROTOCOL whose GetEventLog answers per log format, and
// builders for event logs in the 1.2 and crypto-agile formats.
#pragma once

#include <vector>

#include "fake_firmware.h"

struct fake_tcg2 {
    EFI_TCG2_PROTOCOL protocol; // first: the interface pointer is the fake

    struct answer {
        EFI_STATUS status = EFI_UNSUPPORTED;
        const void *first = nullptr;
        const void *last = nullptr;
    };
    answer tcg_2;   // EFI_TCG2_EVENT_LOG_FORMAT_TCG_2
    answer tcg_1_2; // EFI_TCG2_EVENT_LOG_FORMAT_TCG_1_2
    std::vector<EFI_TCG2_EVENT_LOG_FORMAT> formats_asked;

    // Installs the protocol on a new handle of fw.
    explicit fake_tcg2(fake_firmware &fw);
};

// Event-log bytes, appended event by event.
struct tcg_log {
    std::vector<uint8_t> bytes;
    size_t last_offset = 0;

    // 1.2-format event with data_size bytes of data.
    tcg_log &tcg_1_2_event(uint32_t pcr, uint32_t type, uint32_t data_size);
    // Spec ID header event listing (algorithm id, digest size) pairs.
    tcg_log &spec_id_header(const std::vector<std::pair<uint16_t, uint16_t>> &algorithms);
    // Crypto-agile event with one digest per (algorithm id, digest size).
    tcg_log &agile_event(uint32_t pcr, uint32_t type,
                         const std::vector<std::pair<uint16_t, uint16_t>> &digests,
                         uint32_t data_size);

    const uint8_t *first() const { return bytes.data(); }
    const uint8_t *last() const { return bytes.data() + last_offset; }
};
