// The entry's failure exits, each run with everything present that it
// must give back: the releases it makes, latest first, and nothing else.
#include <string.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "efi_stub/placement.h"
#include "stub_entry_fixture.h"

namespace {

// A release call as the comparison shows it.
std::string release_text(const fake_call &call)
{
    switch (call.service) {
    case fake_service::free_pool: return "FreePool " + hex(call.args[0]);
    case fake_service::free_pages:
        return "FreePages " + hex(call.args[0]) + " " + std::to_string(call.args[1]);
    case fake_service::install_configuration_table:
        return std::string("InstallConfigurationTable ") +
               (guid_at(call.args[0]) == DISPLAY_INFO_TABLE_GUID ? "display" : "other") + " " +
               (call.args[1] ? hex(call.args[1]) : "null");
    default: return fake_service_name(call.service);
    }
}

// What the firmware held when the entry printed its error line.
struct holdings {
    size_t calls_before = 0;                     // length of the call log at that moment
    std::map<std::string, std::string> releases; // per resource, its release calls
};

// The console wrapper that takes the snapshot.
EFI_STATUS(EFIAPI *real_output_string)(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *, const CHAR16 *) = nullptr;
std::function<void()> on_output;

EFI_STATUS EFIAPI watching_output_string(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *self, const CHAR16 *text)
{
    EFI_STATUS status = real_output_string(self, text);
    if (on_output)
        on_output();
    return status;
}

// Arms a failure of `service` for its first call after the new tree's
// pages were taken: the final memory-map fetch.
std::function<bool(const fake_call &)> after_new_tree(fake_service service)
{
    return [service, armed = false](const fake_call &call) mutable {
        if (call.service == fake_service::allocate_pages && call.args[2] == 512)
            armed = true;
        return armed && call.service == service;
    };
}

class stub_entry_failure : public stub_entry_test {
protected:
    holdings held;
    std::string failure_line;

    void SetUp() override
    {
        stub_entry_test::SetUp();
        real_output_string = fw.system_table()->ConOut->OutputString;
        fw.system_table()->ConOut->OutputString = watching_output_string;
        on_output = [this] {
            if (held.calls_before || failure_line.empty() ||
                fw.output_utf8().find("EFI stub: " + failure_line + "\r\n") == std::string::npos)
                return;
            held.calls_before = fw.calls.size();
            take_snapshot();
        };
    }

    void TearDown() override
    {
        on_output = nullptr;
        fw.system_table()->ConOut->OutputString = real_output_string;
        stub_entry_test::TearDown();
    }

    // Each resource the entry may hold, by what tells it apart, with the
    // release calls it is owed.
    void take_snapshot()
    {
        const std::string line = command_line();
        for (const auto &block : fw.pool_blocks())
            if (block.second.size == line.size() + 1 &&
                memcmp(block.first, line.c_str(), line.size() + 1) == 0)
                held.releases["cmdline"] = "FreePool " + hex((uintptr_t)block.first);
        if (void *record = fw.configuration_table(DISPLAY_INFO_TABLE_GUID))
            held.releases["display"] = "InstallConfigurationTable display null|FreePool " +
                                       hex((uintptr_t)record);
        const std::map<uint64_t, std::string> by_pages = {
            {8192, "kernel"},
            {pages_for_bytes(INITRD_BYTES), "initrd"},
            {pages_for_bytes(BOARD_TREE_BYTES), "dtb"},
        };
        for (const fake_region &r : fw.memory.regions()) {
            auto owner = by_pages.find(r.pages);
            if (r.allocated && owner != by_pages.end())
                held.releases[owner->second] = "FreePages " + hex(r.start) + " " +
                                               std::to_string(r.pages);
        }
    }
};

struct exit_case {
    const char *name;
    std::u16string command_line;
    std::function<void(fake_firmware &)> arrange;
    const char *line; // the entry's error line
    EFI_STATUS status;
    std::vector<std::string> owed; // latest first
};

void PrintTo(const exit_case &c, std::ostream *out)
{
    *out << c.name;
}

class stub_entry_exit : public stub_entry_failure,
                        public ::testing::WithParamInterface<exit_case> {};

TEST_P(stub_entry_exit, ReleasesWhatItHoldsLatestFirstAndNothingElse)
{
    const exit_case &c = GetParam();
    fs.files[u"junk.bin"] = std::vector<uint8_t>(BOARD_TREE_BYTES, 0x42);
    failure_line = c.line;
    c.arrange(fw);

    EXPECT_EQ(boot(c.command_line), c.status);
    EXPECT_FALSE(fake_reentry.taken);
    ASSERT_NE(held.calls_before, 0u) << "no line " << c.line;

    std::vector<std::string> owed;
    for (const std::string &resource : c.owed) {
        ASSERT_TRUE(held.releases.count(resource)) << resource << " was not held";
        std::string calls = held.releases[resource];
        for (size_t bar; (bar = calls.find('|')) != std::string::npos;
             calls = calls.substr(bar + 1))
            owed.push_back(calls.substr(0, bar));
        owed.push_back(calls);
    }
    std::vector<std::string> made;
    for (size_t i = held.calls_before; i < fw.calls.size(); i++)
        made.push_back(release_text(fw.calls[i]));
    EXPECT_EQ(made, owed);
}

const std::vector<std::string> EVERYTHING = {"initrd", "dtb", "kernel", "display", "cmdline"};
const char EXIT_LINE[] = "ERROR: Failed to update FDT and exit boot services";

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Steps, stub_entry_exit,
    ::testing::Values(
        exit_case{"loaded_image_protocol", u"dtb=board.dtb",
                  [](fake_firmware &fw) { fw.fail(fake_service::handle_protocol, EFI_UNSUPPORTED); },
                  "ERROR: Failed to get loaded image protocol", EFI_UNSUPPORTED, {}},
        exit_case{"command_line", u"dtb=board.dtb",
                  [](fake_firmware &fw) { fw.fail(fake_service::allocate_pool, EFI_OUT_OF_RESOURCES, 1); },
                  "ERROR: getting command line via LOADED_IMAGE_PROTOCOL", EFI_OUT_OF_RESOURCES, {}},
        exit_case{"option_parsing", u"dtb=board.dtb",
                  [](fake_firmware &fw) { fw.fail(fake_service::allocate_pool, EFI_OUT_OF_RESOURCES, 2); },
                  "ERROR: Failed to parse options", EFI_OUT_OF_RESOURCES, {"cmdline"}},
        exit_case{"placement", u"dtb=board.dtb",
                  [](fake_firmware &fw) { fw.fail_always(fake_service::allocate_pages, EFI_OUT_OF_RESOURCES); },
                  "ERROR: Failed to relocate kernel", EFI_NOT_FOUND, {"display", "cmdline"}},
        exit_case{"dtb_file_missing", u"dtb=missing.dtb", [](fake_firmware &) {},
                  "ERROR: Failed to load device tree!", EFI_NOT_FOUND, {"kernel", "display", "cmdline"}},
        exit_case{"dtb_file_not_a_tree", u"dtb=junk.bin", [](fake_firmware &) {}, EXIT_LINE, EFI_LOAD_ERROR,
                  EVERYTHING},
        exit_case{"final_map_pool", u"dtb=board.dtb",
                  [](fake_firmware &fw) {
                      fw.fail_when(after_new_tree(fake_service::allocate_pool), EFI_OUT_OF_RESOURCES);
                  },
                  EXIT_LINE, EFI_LOAD_ERROR, EVERYTHING},
        exit_case{"final_map_fetch", u"dtb=board.dtb",
                  [](fake_firmware &fw) {
                      fw.fail_when(after_new_tree(fake_service::get_memory_map), EFI_DEVICE_ERROR);
                  },
                  EXIT_LINE, EFI_LOAD_ERROR, EVERYTHING},
        exit_case{"exit_boot_services", u"dtb=board.dtb",
                  [](fake_firmware &fw) { fw.fail_always(fake_service::exit_boot_services, EFI_DEVICE_ERROR); },
                  EXIT_LINE, EFI_LOAD_ERROR, EVERYTHING}),
    [](const ::testing::TestParamInfo<exit_case> &info) { return std::string(info.param.name); });
// clang-format on

} // namespace
