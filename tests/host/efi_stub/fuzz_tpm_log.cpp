// libFuzzer target: the TPM event-log copy and the final-events walk over
// any log the firmware might report. The stub takes the firmware's
// addresses and sizes at face value, so the firmware's memory here is a
// large zero-filled mapping (reserved, not committed) that holds the log at
// its start and the final-events table behind it: any address the log's
// 32-bit sizes can name from there is readable, and a read past the
// mapping is the stub's own fault. The pool is limited as a firmware's
// is; the fake firmware aborts the run on pool overruns and leaks.
//
// Input: a flag byte (bit 0 the crypto-agile request fails, bit 1 the 1.2
// request fails too, bit 2 a final-events table is present, bit 3 the
// last-event address is 0), u16 offset of the last event in the log, u16
// log length, then the log's bytes and the final-events table's bytes.
//
// Run by hand: build/host/tests/host/efi_stub/fuzz_tpm_log -max_total_time=60
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>

#include "common/byte_order.h"
#include "efi_stub/stub_globals.h"
#include "efi_stub/tpm_log.h"
#include "fake_firmware.h"
#include "fake_tcg2.h"
#include "fuzz_pool_limit.h"

namespace {

// Sizes of up to 4 GiB, measured from the log or the table, stay inside.
const uint64_t FIRMWARE_MEMORY = 24ull << 30;
const uint64_t TABLE_OFFSET = 0x10000;

uint8_t *firmware_memory()
{
    static uint8_t *memory = [] {
        void *p = mmap(nullptr, FIRMWARE_MEMORY, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (p == MAP_FAILED) {
            perror("fuzz_tpm_log: mmap");
            abort();
        }
        return (uint8_t *)p;
    }();
    return memory;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t length)
{
    if (length < 5)
        return 0;
    const uint8_t flags = data[0];
    const size_t log_length = load_le16(data + 3) % (length - 5 + 1);
    const size_t last_offset = log_length ? load_le16(data + 1) % log_length : 0;
    const uint8_t *log_bytes = data + 5;
    const uint8_t *table_bytes = log_bytes + log_length;
    const size_t table_length = length - 5 - log_length;

    uint8_t *memory = firmware_memory();
    memcpy(memory, log_bytes, log_length);
    memcpy(memory + TABLE_OFFSET, table_bytes, table_length);

    fake_firmware fw;
    system_table = fw.system_table();
    limit_pool(fw);
    fake_tcg2 tcg2(fw);
    const void *last = (flags & 8) ? nullptr : memory + last_offset;
    tcg2.tcg_2 = {(flags & 1) ? EFI_UNSUPPORTED : EFI_SUCCESS, memory, last};
    tcg2.tcg_1_2 = {(flags & 2) ? EFI_UNSUPPORTED : EFI_SUCCESS, memory, last};
    if (flags & 4)
        fw.add_configuration_table(EFI_TCG2_FINAL_EVENTS_TABLE_GUID, memory + TABLE_OFFSET);

    install_tpm_event_log();

    auto *record = (tpm_log_record *)fw.configuration_table(TPM_LOG_TABLE_GUID);
    if (record) {
        const auto block = fw.pool_blocks().find(record);
        if (block == fw.pool_blocks().end() || block->second.size != record->log_size + 12u)
            abort(); // the record is exactly its log and the 12 header bytes
        if (memcmp(record->log_bytes, memory, record->log_size) != 0)
            abort();
        if (record->log_format != EFI_TCG2_EVENT_LOG_FORMAT_TCG_2 && record->final_events_size != 0)
            abort();
        fw.free_pool(record);
    }
    for (const std::string &problem : fw.problems()) {
        fprintf(stderr, "firmware misuse: %s\n", problem.c_str());
        abort();
    }

    memset(memory, 0, log_length);
    memset(memory + TABLE_OFFSET, 0, table_length);
    // Pages the walks only read stay mapped: give them back now and then.
    static unsigned runs;
    if (++runs % 4096 == 0)
        madvise(memory, FIRMWARE_MEMORY, MADV_DONTNEED);
    system_table = nullptr;
    return 0;
}
