/*
 * Answers GetEventLog with a prepared status and log bounds per format, and builds the bytes of
 * such logs. The tcg_log methods append one event each, note its start in last_offset and return
 * the log, so calls can be chained.
 */
#include "fake_tcg2.h"

#include <string.h>

namespace {

EFI_STATUS EFIAPI get_event_log_entry(EFI_TCG2_PROTOCOL *self, EFI_TCG2_EVENT_LOG_FORMAT format,
                                      EFI_PHYSICAL_ADDRESS *first, EFI_PHYSICAL_ADDRESS *last,
                                      BOOLEAN *truncated)
{
    fake_tcg2 *fake = (fake_tcg2 *)self;
    // Logged before any check, so unknown formats show up too.
    fake->formats_asked.push_back(format);
    fake_tcg2::answer *answer = format == EFI_TCG2_EVENT_LOG_FORMAT_TCG_2     ? &fake->tcg_2
                                : format == EFI_TCG2_EVENT_LOG_FORMAT_TCG_1_2 ? &fake->tcg_1_2
                                                                              : nullptr;
    if (!answer || !first || !last || !truncated)
        return EFI_INVALID_PARAMETER;
    // For any other status the outputs stay unwritten.
    if (answer->status == EFI_SUCCESS) {
        *first = (uintptr_t)answer->first;
        *last = (uintptr_t)answer->last;
        *truncated = 0;
    }
    return answer->status;
}

// Lowest byte first: 0x01020304 is stored as 04 03 02 01.
void put32(std::vector<uint8_t> &bytes, uint32_t value)
{
    for (int i = 0; i < 4; i++)
        bytes.push_back((uint8_t)(value >> (8 * i)));
}

void put16(std::vector<uint8_t> &bytes, uint16_t value)
{
    bytes.push_back((uint8_t)value);
    bytes.push_back((uint8_t)(value >> 8));
}

} // namespace

fake_tcg2::fake_tcg2(fake_firmware &fw)
{
    memset(&protocol, 0, sizeof protocol);
    protocol.GetEventLog = get_event_log_entry;
    fw.install_protocol(fw.new_handle(), EFI_TCG2_PROTOCOL_GUID, &protocol);
}

// The event takes 32 bytes plus its data: three 32-bit fields and a 20-byte digest, so data_size 8
// gives 40 bytes.
tcg_log &tcg_log::tcg_1_2_event(uint32_t pcr, uint32_t type, uint32_t data_size)
{
    last_offset = bytes.size();
    put32(bytes, pcr);
    put32(bytes, type);
    bytes.insert(bytes.end(), 20, 0x11);
    put32(bytes, data_size);
    bytes.insert(bytes.end(), data_size, 0x22);
    return *this;
}

tcg_log &tcg_log::spec_id_header(const std::vector<std::pair<uint16_t, uint16_t>> &algorithms)
{
    last_offset = bytes.size();
    // Built apart from the log because its size has to be written ahead of it. For n algorithms it
    // is 29 + 4n bytes, so 37 for two.
    std::vector<uint8_t> data(16);
    // The 15 characters and their terminator fill the 16 bytes exactly.
    memcpy(data.data(), "Spec ID Event03", 16);
    put32(data, 0);    // platform class
    data.push_back(0); // spec version minor, major, errata
    data.push_back(2);
    data.push_back(0);
    data.push_back(2); // uintn size
    put32(data, (uint32_t)algorithms.size());
    for (auto &algorithm : algorithms) {
        put16(data, algorithm.first);
        put16(data, algorithm.second);
    }
    data.push_back(0); // vendor info size
    // The header event itself has the layout of tcg_1_2_event, with a zeroed 20-byte digest, even
    // when agile events follow.
    put32(bytes, 0);
    put32(bytes, 3); // EV_NO_ACTION
    bytes.insert(bytes.end(), 20, 0);
    put32(bytes, (uint32_t)data.size());
    bytes.insert(bytes.end(), data.begin(), data.end());
    return *this;
}

// Each digest is written as its algorithm id and its bytes, without a length; a reader must take
// the length from the header, so the pairs should match those given to spec_id_header. One 32-byte
// digest with 8 bytes of data makes 12 + 34 + 4 + 8 = 58 bytes.
tcg_log &tcg_log::agile_event(uint32_t pcr, uint32_t type,
                              const std::vector<std::pair<uint16_t, uint16_t>> &digests,
                              uint32_t data_size)
{
    last_offset = bytes.size();
    put32(bytes, pcr);
    put32(bytes, type);
    put32(bytes, (uint32_t)digests.size());
    for (auto &digest : digests) {
        put16(bytes, digest.first);
        bytes.insert(bytes.end(), digest.second, 0x33);
    }
    put32(bytes, data_size);
    bytes.insert(bytes.end(), data_size, 0x44);
    return *this;
}
