// The entry fixture's leak check itself: one pool block or page span
// left over is seen, after a hand-over as after a failed exit.
#include <string>
#include <vector>

#include "stub_entry_fixture.h"

namespace {

// One leftover to plant, a page or else a pool block, and whether ExitBootServices then fails.
struct planted_leak {
    const char *name;
    bool pages;
    bool exit_fails;
};

void PrintTo(const planted_leak &c, std::ostream *out)
{
    *out << c.name;
}

class stub_entry_leak_check : public stub_entry_test,
                              public ::testing::WithParamInterface<planted_leak> {};

// Plants an allocation the stub knows nothing of and expects exactly one report, which also shows
// that the stub's own memory is accounted for. Neither size fits an owner: the known page spans
// are longer than one page, and the command line "dtb=board.dtb" takes 13 + 1 = 14 bytes, not 24.
TEST_P(stub_entry_leak_check, SeesASingleLeftover)
{
    const planted_leak &c = GetParam();
    uint64_t planted = 0;
    if (c.pages) {
        EFI_PHYSICAL_ADDRESS at = 0;
        ASSERT_EQ(fw.memory.allocate_pages(AllocateAnyPages, EfiLoaderData, 1, &at), EFI_SUCCESS);
        planted = at;
    } else {
        void *block = nullptr;
        ASSERT_EQ(fw.allocate_pool(EfiLoaderData, 24, &block), EFI_SUCCESS);
        planted = (uintptr_t)block;
    }
    if (c.exit_fails)
        fw.fail_always(fake_service::exit_boot_services, EFI_DEVICE_ERROR);

    // Loading the file adds its buffer to what the check must tell apart from the planted one.
    EXPECT_EQ(boot(u"dtb=board.dtb"), c.exit_fails ? EFI_LOAD_ERROR : EFI_SUCCESS);
    EXPECT_EQ(booted, !c.exit_fails);
    const std::vector<std::string> found = leaks();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_NE(found[0].find(hex(planted)), std::string::npos) << found[0];
    // TearDown() runs the same check again and would fail the test over the planted leftover
    // without this entry.
    kept_on_purpose.insert(planted);
}

INSTANTIATE_TEST_SUITE_P(Outcomes, stub_entry_leak_check,
                         ::testing::Values(planted_leak{"pool_block_after_hand_over", false, false},
                                           planted_leak{"page_after_hand_over", true, false},
                                           planted_leak{"pool_block_after_failed_exit", false,
                                                        true},
                                           planted_leak{"page_after_failed_exit", true, true}),
                         [](const ::testing::TestParamInfo<planted_leak> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
