#include "efi_stub/rng_seed.h"

#include <string.h>

#include "fake_rng.h"
#include "stub_test.h"

namespace {

const char FAILED_LINE[] = "EFI stub: WARNING: Failed to obtain seed from EFI_RNG_PROTOCOL\r\n";
const char ALLOC_LINE[] = "EFI stub: WARNING: Failed to allocate memory for RNG seed.\r\n";
const char RETAIN_LINE[] = "EFI stub: WARNING: Retaining bootloader-supplied seed only";

// Bytes of every pool block at the moment it is freed, to see what the
// stub cleared.
std::vector<std::vector<uint8_t>> freed_contents;
EFI_STATUS(EFIAPI *real_free_pool)(void *) = nullptr;

EFI_STATUS EFIAPI inspecting_free_pool(void *buffer)
{
    auto block = fake_firmware::current().pool_blocks().find(buffer);
    if (block != fake_firmware::current().pool_blocks().end())
        freed_contents.emplace_back((uint8_t *)buffer, (uint8_t *)buffer + block->second.size);
    return real_free_pool(buffer);
}

class rng_seed : public stub_test {
protected:
    void SetUp() override
    {
        stub_test::SetUp();
        freed_contents.clear();
        real_free_pool = fw.boot_services()->FreePool;
        fw.boot_services()->FreePool = inspecting_free_pool;
    }

    // An earlier boot stage's seed table: a pool block of size bytes.
    rng_seed_record *add_earlier_seed(uint32_t size)
    {
        rng_seed_record *earlier;
        fw.allocate_pool(EfiACPIReclaimMemory, 4 + size, (void **)&earlier);
        earlier->seed_size = size;
        for (uint32_t i = 0; i < size; i++)
            earlier->seed_bytes[i] = (uint8_t)(i * 7 + 1);
        fw.add_configuration_table(SEED_TABLE_GUID, earlier);
        return earlier;
    }

    // The installed record's bytes; the record is released for the leak check.
    std::vector<uint8_t> take_installed_seed()
    {
        auto *record = (rng_seed_record *)fw.configuration_table(SEED_TABLE_GUID);
        if (!record)
            return {};
        auto block = fw.pool_blocks().find(record);
        EXPECT_NE(block, fw.pool_blocks().end());
        EXPECT_EQ(block->second.type, EfiACPIReclaimMemory);
        EXPECT_EQ(block->second.size, 4 + record->seed_size);
        std::vector<uint8_t> seed(record->seed_bytes, record->seed_bytes + record->seed_size);
        fw.install_configuration_table(&SEED_TABLE_GUID, nullptr);
        real_free_pool(record);
        return seed;
    }
};

std::vector<uint8_t> counting(uint8_t from, size_t n)
{
    std::vector<uint8_t> bytes(n);
    for (size_t i = 0; i < n; i++)
        bytes[i] = (uint8_t)(from + i);
    return bytes;
}

TEST_F(rng_seed, FreshSeedWithoutAnEarlierOne)
{
    fake_rng rng(fw);
    EXPECT_EQ(install_rng_seed(), EFI_SUCCESS);
    EXPECT_EQ(take_installed_seed(), counting(0x80, 32));
    ASSERT_EQ(rng.requests.size(), 1u);
    EXPECT_EQ(rng.requests[0], std::make_pair(std::string("raw"), (UINTN)32));
    EXPECT_EQ(fw.output_utf8(), "");
}

TEST_F(rng_seed, EarlierSeedOfAtMost512BytesIsCarriedOverAndWiped)
{
    fake_rng rng(fw);
    rng_seed_record *earlier = add_earlier_seed(512);
    std::vector<uint8_t> earlier_bytes(earlier->seed_bytes, earlier->seed_bytes + 512);

    EXPECT_EQ(install_rng_seed(), EFI_SUCCESS);

    std::vector<uint8_t> expected = counting(0x80, 32);
    expected.insert(expected.end(), earlier_bytes.begin(), earlier_bytes.end());
    EXPECT_EQ(take_installed_seed(), expected);
    ASSERT_EQ(freed_contents.size(), 1u) << "the earlier table is freed";
    std::vector<uint8_t> wiped(4 + 512, 0);
    wiped[1] = 2; // its seed_size word 512 stays
    EXPECT_EQ(freed_contents[0], wiped);
}

TEST_F(rng_seed, EarlierSeedOfZeroBytesIsLeftAlone)
{
    fake_rng rng(fw);
    rng_seed_record *earlier = add_earlier_seed(0);
    EXPECT_EQ(install_rng_seed(), EFI_SUCCESS);
    EXPECT_EQ(take_installed_seed(), counting(0x80, 32));
    EXPECT_TRUE(freed_contents.empty()) << "neither cleared nor freed";
    EXPECT_EQ(earlier->seed_size, 0u);
    real_free_pool(earlier);
}

TEST_F(rng_seed, EarlierSeedOf513BytesIsNotCopied)
{
    fake_rng rng(fw);
    rng_seed_record *earlier = add_earlier_seed(513);
    EXPECT_EQ(install_rng_seed(), EFI_SUCCESS);
    EXPECT_EQ(take_installed_seed(), counting(0x80, 32));
    EXPECT_TRUE(freed_contents.empty());
    EXPECT_EQ(earlier->seed_size, 513u);
    EXPECT_EQ(earlier->seed_bytes[0], 1);
    real_free_pool(earlier);
}

TEST_F(rng_seed, RawAlgorithmUnsupportedFallsBackToTheDefault)
{
    fake_rng rng(fw);
    rng.raw_status = EFI_UNSUPPORTED;
    EXPECT_EQ(install_rng_seed(), EFI_SUCCESS);
    EXPECT_EQ(take_installed_seed(), counting(0x80, 32));
    ASSERT_EQ(rng.requests.size(), 2u);
    EXPECT_EQ(rng.requests[0].first, "raw");
    EXPECT_EQ(rng.requests[1].first, "default");
}

TEST_F(rng_seed, FailuresWipeTheNewRecordAndKeepTheEarlierTable)
{
    struct {
        const char *name;
        EFI_STATUS raw, fallback;
        bool install_fails;
        size_t requests;
        EFI_STATUS expected;
    } const cases[] = {
        {"raw algorithm fails otherwise: no retry", EFI_DEVICE_ERROR, EFI_SUCCESS, false, 1,
         EFI_DEVICE_ERROR},
        {"both algorithms fail", EFI_UNSUPPORTED, EFI_NOT_READY, false, 2, EFI_NOT_READY},
        {"the table cannot be installed", EFI_SUCCESS, EFI_SUCCESS, true, 1, EFI_OUT_OF_RESOURCES},
    };
    fake_rng rng(fw);
    for (bool with_earlier : {false, true}) {
        rng_seed_record *earlier = with_earlier ? add_earlier_seed(16) : nullptr;
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.name) + (with_earlier ? ", earlier seed" : ""));
            fw.clear_output();
            freed_contents.clear();
            rng.requests.clear();
            rng.raw_status = c.raw;
            rng.default_status = c.fallback;
            if (c.install_fails)
                fw.fail(fake_service::install_configuration_table, EFI_OUT_OF_RESOURCES);

            EXPECT_EQ(install_rng_seed(), c.expected);

            EXPECT_EQ(rng.requests.size(), c.requests);
            ASSERT_EQ(freed_contents.size(), 1u);
            EXPECT_EQ(freed_contents[0], std::vector<uint8_t>(4 + 32 + (with_earlier ? 16 : 0), 0));
            EXPECT_EQ(fw.output_utf8(),
                      std::string(FAILED_LINE) + (with_earlier ? RETAIN_LINE : ""));
            EXPECT_EQ(fw.configuration_table(SEED_TABLE_GUID), earlier);
            if (earlier) {
                EXPECT_EQ(earlier->seed_bytes[15], (uint8_t)(15 * 7 + 1));
            }
        }
        if (earlier) {
            fw.install_configuration_table(&SEED_TABLE_GUID, nullptr);
            real_free_pool(earlier);
        }
    }
}

TEST_F(rng_seed, AllocationFailureAndMissingProtocol)
{
    EXPECT_EQ(install_rng_seed(), EFI_NOT_FOUND) << "no RNG protocol";
    EXPECT_EQ(fw.count(fake_service::allocate_pool), 0u);

    fake_rng rng(fw);
    fw.fail(fake_service::allocate_pool, EFI_OUT_OF_RESOURCES);
    EXPECT_EQ(install_rng_seed(), EFI_OUT_OF_RESOURCES);
    EXPECT_EQ(fw.output_utf8(), ALLOC_LINE);
    EXPECT_TRUE(rng.requests.empty());

    // A too-long earlier seed still earns the second warning.
    fw.clear_output();
    rng_seed_record *earlier = add_earlier_seed(600);
    fw.fail(fake_service::allocate_pool, EFI_OUT_OF_RESOURCES);
    EXPECT_EQ(install_rng_seed(), EFI_OUT_OF_RESOURCES);
    EXPECT_EQ(fw.output_utf8(), std::string(ALLOC_LINE) + RETAIN_LINE);
    EXPECT_EQ(fw.configuration_table(SEED_TABLE_GUID), earlier);
    fw.install_configuration_table(&SEED_TABLE_GUID, nullptr);
    real_free_pool(earlier);
}

TEST_F(rng_seed, LocateProtocolErrorIsReturnedBeforeAnything)
{
    fake_rng rng(fw);
    fw.fail(fake_service::locate_protocol, EFI_DEVICE_ERROR);
    EXPECT_EQ(install_rng_seed(), EFI_DEVICE_ERROR);
    fw.fail(fake_service::locate_protocol, EFI_DEVICE_ERROR);
    uint8_t buffer[4] = {};
    EXPECT_EQ(read_rng_bytes(4, buffer), EFI_DEVICE_ERROR);
    EXPECT_TRUE(rng.requests.empty());
    EXPECT_EQ(fw.count(fake_service::allocate_pool), 0u);
    EXPECT_EQ(fw.configuration_table(SEED_TABLE_GUID), nullptr);
    EXPECT_EQ(fw.output_utf8(), "");
}

TEST_F(rng_seed, ReadRngBytesUsesTheDefaultAlgorithm)
{
    uint8_t buffer[5] = {};
    EXPECT_EQ(read_rng_bytes(5, buffer), EFI_NOT_FOUND);
    fake_rng rng(fw);
    EXPECT_EQ(read_rng_bytes(5, buffer), EFI_SUCCESS);
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 5), counting(0x80, 5));
    rng.default_status = EFI_DEVICE_ERROR;
    EXPECT_EQ(read_rng_bytes(5, buffer), EFI_DEVICE_ERROR);
    ASSERT_EQ(rng.requests.size(), 2u);
    EXPECT_EQ(rng.requests[1], std::make_pair(std::string("default"), (UINTN)5));
}

} // namespace
