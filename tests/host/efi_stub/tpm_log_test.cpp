/*
 * Runs install_tpm_event_log() against a faked TCG2 protocol and compares the record it leaves in
 * the configuration table with the log that was served. A tcg_log builds the event bytes,
 * fake_tcg2 answers with the addresses of the first and last event, and take_installed_record()
 * fetches the result and frees it, so that TearDown() finds no leak. The last test calls
 * agile_event_size() directly on events with single bytes changed. The buffers behind the served
 * addresses belong to the test and must outlive the call.
 */
#include "efi_stub/tpm_log.h"

#include <string.h>

#include "fake_tcg2.h"
#include "stub_test.h"

namespace {

// SM3 stays out of BANKS, so an event that carries it has a digest whose size the log's header
// does not give.
const uint16_t SHA1 = 0x0004, SHA256 = 0x000b, SM3 = 0x0012;
const std::vector<std::pair<uint16_t, uint16_t>> BANKS = {{SHA1, 20}, {SHA256, 32}};
const std::vector<std::pair<uint16_t, uint16_t>> BOTH_DIGESTS = BANKS;

class tpm_log : public stub_test {
protected:
    // The installed record, taken back from the firmware's list so that
    // the leak check sees it released.
    std::vector<uint8_t> take_installed_record()
    {
        auto *record = (tpm_log_record *)fw.configuration_table(TPM_LOG_TABLE_GUID);
        // Callers assert that the vector is not empty before they index into it, so a missing
        // record ends the test there.
        if (!record)
            return {};
        auto block = fw.pool_blocks().find(record);
        EXPECT_NE(block, fw.pool_blocks().end());
        EXPECT_EQ(block->second.type, EfiLoaderData);
        // The 12 are 9 bytes of fields before the log (two words and the format byte) and 3 bytes
        // after it.
        EXPECT_EQ(block->second.size, record->log_size + 12u);
        std::vector<uint8_t> bytes((uint8_t *)record, (uint8_t *)record + block->second.size);
        // A null table removes the entry. That comes before the free, so the firmware's list never
        // points at a freed block, and a test that loops starts its next round with no record.
        fw.install_configuration_table(&TPM_LOG_TABLE_GUID, nullptr);
        fw.free_pool(record);
        return bytes;
    }

    static tcg_log agile_log()
    {
        tcg_log log;
        log.spec_id_header(BANKS);
        log.agile_event(0, 1, BOTH_DIGESTS, 5).agile_event(7, 0x80000001, BOTH_DIGESTS, 9);
        return log;
    }
};

// Goes through memcpy, so offset needs no alignment; the caller sees to it that 4 bytes exist
// there. The word is read in the host's byte order.
uint32_t word_at(const std::vector<uint8_t> &bytes, size_t offset)
{
    uint32_t value;
    memcpy(&value, bytes.data() + offset, 4);
    return value;
}

TEST_F(tpm_log, CopiesTheCryptoAgileLogWithItsFinalEvents)
{
    fake_tcg2 tcg2(fw);
    tcg_log log = agile_log();
    tcg2.tcg_2 = {EFI_SUCCESS, log.first(), log.last()};

    // Three final events, the second with an algorithm the header lacks.
    tcg_log final_events;
    // The events of this table start at byte 16, and the 64-bit count sits at byte 8, so on a
    // little-endian host setting byte 8 alone gives a count of 3.
    final_events.bytes.assign(16, 0);
    final_events.bytes[8] = 3;
    final_events.agile_event(1, 2, BOTH_DIGESTS, 4);
    // The size of the first event alone: 12 + (2 + 20) + (2 + 32) + 4 + 4 = 76 bytes. The sum has
    // to stop at the second event, because without the size of SM3 the start of the third cannot
    // be found.
    size_t first_final_size = final_events.bytes.size() - 16;
    final_events.agile_event(1, 2, {{SM3, 32}, {SHA1, 20}}, 4).agile_event(1, 2, BOTH_DIGESTS, 4);
    // Taken only after the last append, since growing the vector may move its bytes.
    fw.add_configuration_table(EFI_TCG2_FINAL_EVENTS_TABLE_GUID, final_events.bytes.data());

    install_tpm_event_log();

    std::vector<uint8_t> record = take_installed_record();
    ASSERT_FALSE(record.empty());
    EXPECT_EQ(word_at(record, 0), log.bytes.size());
    EXPECT_EQ(word_at(record, 4), first_final_size);
    EXPECT_EQ(record[8], EFI_TCG2_EVENT_LOG_FORMAT_TCG_2);
    // The log starts right behind the format byte, at 9, and not at the padded size of 12; the 3
    // bytes left over at the end must be zero.
    EXPECT_EQ(std::vector<uint8_t>(record.begin() + 9, record.end() - 3), log.bytes);
    EXPECT_EQ(std::vector<uint8_t>(record.end() - 3, record.end()), std::vector<uint8_t>(3, 0));
    // The 1.2 format is not asked for once the crypto-agile request has given a log.
    EXPECT_EQ(tcg2.formats_asked, std::vector<EFI_TCG2_EVENT_LOG_FORMAT>{2});
    EXPECT_EQ(fw.output_utf8(), "");
}

TEST_F(tpm_log, FallsBackToTheTcg12Format)
{
    tcg_log log;
    // Events of 32 + 3 = 35 and 32 + 40 = 72 bytes, so the log has 107. The protocol gives only
    // the start of the last event, and the stub must add that event's own size.
    log.tcg_1_2_event(0, 8, 3).tcg_1_2_event(4, 5, 40);
    // A final-events table is not consulted for a 1.2-format log.
    tcg_log final_events;
    final_events.bytes.assign(16, 0);
    final_events.bytes[8] = 1;
    final_events.agile_event(1, 2, BOTH_DIGESTS, 4);
    fw.add_configuration_table(EFI_TCG2_FINAL_EVENTS_TABLE_GUID, final_events.bytes.data());

    fake_tcg2 tcg2(fw);
    // Both ways of having no crypto-agile log must lead to the second request: an error status,
    // and success with a null address.
    for (bool agile_fails : {true, false}) {
        SCOPED_TRACE(agile_fails ? "crypto-agile request fails" : "crypto-agile log at 0");
        // The fake collects the formats over its whole life, so the second round would otherwise
        // see four.
        tcg2.formats_asked.clear();
        tcg2.tcg_2 = agile_fails ? fake_tcg2::answer{EFI_UNSUPPORTED, nullptr, nullptr}
                                 : fake_tcg2::answer{EFI_SUCCESS, nullptr, nullptr};
        tcg2.tcg_1_2 = {EFI_SUCCESS, log.first(), log.last()};
        install_tpm_event_log();

        std::vector<uint8_t> record = take_installed_record();
        ASSERT_FALSE(record.empty());
        EXPECT_EQ(word_at(record, 0), log.bytes.size()) << "the last event's 32 + 40 bytes count";
        EXPECT_EQ(word_at(record, 4), 0u);
        EXPECT_EQ(record[8], EFI_TCG2_EVENT_LOG_FORMAT_TCG_1_2);
        EXPECT_EQ(std::vector<uint8_t>(record.begin() + 9, record.end() - 3), log.bytes);
        EXPECT_EQ(tcg2.formats_asked, (std::vector<EFI_TCG2_EVENT_LOG_FORMAT>{2, 1}));
    }
}

TEST_F(tpm_log, LastEventThatCannotBeMeasuredIsLeftOut)
{
    struct {
        const char *name;
        bool spec_id_first;
        std::vector<std::pair<uint16_t, uint16_t>> last_digests;
    } const cases[] = {
        {"first event is no Spec ID header", false, BOTH_DIGESTS},
        {"last event uses an unlisted algorithm", true, {{SHA1, 20}, {SM3, 32}}},
        {"last event has one digest of two", true, {{SHA1, 20}}},
    };
    fake_tcg2 tcg2(fw);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        tcg_log log;
        if (c.spec_id_first)
            log.spec_id_header(BANKS);
        else
            log.tcg_1_2_event(0, 8, 60);
        // This event is built so that its size cannot be told from the first event in the log.
        log.agile_event(0, 1, c.last_digests, 5);
        tcg2.tcg_2 = {EFI_SUCCESS, log.first(), log.last()};
        install_tpm_event_log();

        std::vector<uint8_t> record = take_installed_record();
        ASSERT_FALSE(record.empty());
        // The log is cut at the start of the last event. In the first case that leaves the 1.2
        // event of 32 + 60 = 92 bytes.
        EXPECT_EQ(word_at(record, 0), log.last_offset);
    }
}

TEST_F(tpm_log, EmptyLogGivesARecordOfNoBytes)
{
    fake_tcg2 tcg2(fw);
    tcg_log log = agile_log();
    // A first address without a last one means a log with no events, which still gets a record; a
    // null first address, as in the fallback test, means no log.
    tcg2.tcg_2 = {EFI_SUCCESS, log.first(), nullptr};
    install_tpm_event_log();
    std::vector<uint8_t> record = take_installed_record();
    ASSERT_EQ(record.size(), 12u);
    EXPECT_EQ(word_at(record, 0), 0u);
    EXPECT_EQ(record[8], 2);
}

TEST_F(tpm_log, NothingInstalledWithoutALogOrWithAnImpossibleOne)
{
    {
        SCOPED_TRACE("no TCG2 protocol");
        // Must run before fake_tcg2 is constructed, while the firmware has no such protocol to
        // find.
        install_tpm_event_log();
        EXPECT_EQ(fw.count(fake_service::allocate_pool), 0u);
    }
    fake_tcg2 tcg2(fw);
    {
        SCOPED_TRACE("neither format served");
        tcg2.tcg_1_2 = {EFI_SUCCESS, nullptr, nullptr};
        install_tpm_event_log();
        EXPECT_EQ(tcg2.formats_asked, (std::vector<EFI_TCG2_EVENT_LOG_FORMAT>{2, 1}));
    }
    tcg_log log;
    log.tcg_1_2_event(0, 8, 3).tcg_1_2_event(0, 8, 3);
    {
        SCOPED_TRACE("last event below the first");
        // Swapped addresses would make the distance between the events negative.
        tcg2.tcg_1_2 = {EFI_SUCCESS, log.last(), log.first()};
        install_tpm_event_log();
    }
    {
        SCOPED_TRACE("last event's size wraps the total");
        std::vector<uint8_t> huge = log.bytes;
        // The last event starts at 35, so the total is 35 + 32 + 0xfffffff0, which wraps to 51 in
        // 32 bits, less than the 67 bytes before the data. Byte 28 of a 1.2 event holds its data
        // size.
        uint32_t data_size = 0xfffffff0u;
        memcpy(huge.data() + log.last_offset + 28, &data_size, 4);
        tcg2.tcg_1_2 = {EFI_SUCCESS, huge.data(), huge.data() + log.last_offset};
        install_tpm_event_log();
    }
    // The call log covers the whole test, so this holds for the four cases together: each is
    // turned down before memory is asked for.
    EXPECT_EQ(fw.count(fake_service::allocate_pool), 0u);
    EXPECT_EQ(fw.configuration_table(TPM_LOG_TABLE_GUID), nullptr);
    EXPECT_EQ(fw.output_utf8(), "");
}

TEST_F(tpm_log, LookupAllocationAndInstallFailuresInstallNothing)
{
    fake_tcg2 tcg2(fw);
    tcg_log log = agile_log();
    tcg2.tcg_2 = {EFI_SUCCESS, log.first(), log.last()};

    // The failure is used up by this run; the next run finds the protocol and gets as far as the
    // allocation.
    fw.fail(fake_service::locate_protocol, EFI_DEVICE_ERROR);
    install_tpm_event_log();
    EXPECT_TRUE(tcg2.formats_asked.empty()) << "an error is not a protocol";
    EXPECT_EQ(fw.count(fake_service::allocate_pool), 0u);
    EXPECT_EQ(fw.output_utf8(), "");

    fw.fail(fake_service::allocate_pool, EFI_OUT_OF_RESOURCES);
    install_tpm_event_log();
    EXPECT_EQ(fw.output_utf8(), "EFI stub: ERROR: Unable to allocate memory for event log\r\n");

    // Drops the allocation message, so that the check below sees only what the failed install
    // prints.
    fw.clear_output();
    fw.fail(fake_service::install_configuration_table, EFI_OUT_OF_RESOURCES);
    install_tpm_event_log();
    EXPECT_EQ(fw.output_utf8(), "");
    // The two earlier runs never got a block, so the single free is that of this record.
    EXPECT_EQ(fw.count(fake_service::free_pool), 1u) << "the record goes back";
    EXPECT_EQ(fw.configuration_table(TPM_LOG_TABLE_GUID), nullptr);
}

TEST_F(tpm_log, FinalEventCountsThatAreNotPositiveGiveZero)
{
    fake_tcg2 tcg2(fw);
    tcg_log log = agile_log();
    tcg2.tcg_2 = {EFI_SUCCESS, log.first(), log.last()};
    // The count is taken as a signed 32-bit number: 0x100000000 has a low word of 0, and
    // 0xffffffff reads as -1. The 76-byte event behind the header would show up in the size if
    // either were used as it stands.
    for (uint64_t count : {0ull, 0x100000000ull, 0xffffffffull}) {
        SCOPED_TRACE(count);
        tcg_log final_events;
        final_events.bytes.assign(16, 0);
        memcpy(final_events.bytes.data() + 8, &count, 8);
        final_events.agile_event(1, 2, BOTH_DIGESTS, 4);
        // Replaces the entry of the round before. add_configuration_table() would append a second
        // one, and lookups would still find the first, whose vector is gone.
        fw.install_configuration_table(&EFI_TCG2_FINAL_EVENTS_TABLE_GUID,
                                       final_events.bytes.data());
        install_tpm_event_log();
        std::vector<uint8_t> record = take_installed_record();
        ASSERT_FALSE(record.empty());
        EXPECT_EQ(word_at(record, 4), 0u);
    }
}

TEST_F(tpm_log, AgileEventSizeNeedsAMatchingSpecIdHeader)
{
    tcg_log log;
    log.spec_id_header(BANKS).agile_event(3, 1, BOTH_DIGESTS, 7);
    std::vector<uint8_t> header(log.bytes.begin(), log.bytes.begin() + log.last_offset);
    std::vector<uint8_t> event(log.bytes.begin() + log.last_offset, log.bytes.end());
    // PCR index, type and digest count take 12 bytes; then come an id and a digest for each bank,
    // the 4-byte data size and 7 bytes of data, 79 in all.
    const uint32_t size = 12 + 2 + 20 + 2 + 32 + 4 + 7;
    ASSERT_EQ(event.size(), size);
    EXPECT_EQ(agile_event_size(event.data(), header.data()), size);

    // Each case overwrites one byte at offset, in the header or in the event, and that alone must
    // turn the size into 0.
    struct {
        const char *name;
        bool in_header;
        size_t offset;
        uint8_t value;
    } const breaks[] = {
        {"header PCR index not 0", true, 0, 1},
        {"header type not EV_NO_ACTION", true, 4, 4},
        {"header digest not zero", true, 27, 1},
        {"header signature differs", true, 32 + 14, '4'},
        {"header signature without its NUL", true, 32 + 15, ' '},
        {"header lists no algorithm", true, 56, 0},
        // Its data (37 bytes) ends one byte short of a two-entry list.
        {"header's list runs past its data", true, 28, 28 + 2 * 4 - 1},
        {"event digest count differs", false, 8, 3},
        {"event uses an unlisted algorithm", false, 12 + 22, 0x12},
    };
    for (const auto &b : breaks) {
        SCOPED_TRACE(b.name);
        // Fresh copies, so that no case carries the damage of the one before.
        std::vector<uint8_t> h = header, e = event;
        (b.in_header ? h : e)[b.offset] = b.value;
        EXPECT_EQ(agile_event_size(e.data(), h.data()), 0u);
    }

    // Sixteen algorithms are a log; seventeen are not.
    for (uint32_t count : {16u, 17u}) {
        SCOPED_TRACE(count);
        std::vector<std::pair<uint16_t, uint16_t>> banks, digests;
        for (uint16_t id = 1; id <= count; id++) {
            // Digests of one byte keep the sum simple: 16 entries of 2 + 1 bytes give 12 + 48 + 4
            // = 64.
            banks.push_back({id, 1});
            digests.push_back({id, 1});
        }
        tcg_log many;
        many.spec_id_header(banks).agile_event(3, 1, digests, 0);
        EXPECT_EQ(agile_event_size(many.last(), many.first()), count == 16 ? 12 + 16 * 3 + 4 : 0u);
    }

    // A list that ends exactly at the header's data still measures.
    std::vector<uint8_t> exact = header;
    exact[28] = 28 + 2 * 4;
    EXPECT_EQ(agile_event_size(event.data(), exact.data()), size);

    // An event with type 0 and no data is the end of a log.
    tcg_log empty;
    // Neither condition is enough alone: the next event has no data either, but its type is 1 and
    // it measures 72 bytes.
    empty.agile_event(0, 0, BOTH_DIGESTS, 0);
    EXPECT_EQ(agile_event_size(empty.bytes.data(), header.data()), 0u);
    tcg_log typed;
    typed.agile_event(0, 1, BOTH_DIGESTS, 0);
    EXPECT_EQ(agile_event_size(typed.bytes.data(), header.data()), 12u + 22 + 34 + 4);
}

} // namespace
