// The entry's failure exits, each with everything present that it must
// give back, and the failures the boot survives.
#include <libfdt.h>
#include <string.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "efi_stub/placement.h"
#include "stub_entry_fixture.h"

namespace {

std::string hex(uint64_t value)
{
    char text[32];
    snprintf(text, sizeof text, "0x%llx", (unsigned long long)value);
    return text;
}

const EFI_GUID &guid_at(uint64_t address) { return *(const EFI_GUID *)(uintptr_t)address; }

// A release call as the comparison shows it.
std::string release_text(const fake_call &call)
{
    switch (call.service) {
    case fake_service::free_pool: return "FreePool " + hex(call.args[0]);
    case fake_service::free_pages: return "FreePages " + hex(call.args[0]) + " " + std::to_string(call.args[1]);
    case fake_service::install_configuration_table:
        return std::string("InstallConfigurationTable ") +
               (guid_at(call.args[0]) == DISPLAY_INFO_TABLE_GUID ? "display" : "other") + " " +
               (call.args[1] ? hex(call.args[1]) : "null");
    default: return fake_service_name(call.service);
    }
}

// What the firmware held when the entry printed its error line.
struct holdings {
    size_t calls_before = 0; // length of the call log at that moment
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
            if (block.second.size == line.size() + 1 && memcmp(block.first, line.c_str(), line.size() + 1) == 0)
                held.releases["cmdline"] = "FreePool " + hex((uintptr_t)block.first);
        if (void *record = fw.configuration_table(DISPLAY_INFO_TABLE_GUID))
            held.releases["display"] = "InstallConfigurationTable display null|FreePool " + hex((uintptr_t)record);
        const std::map<uint64_t, std::string> by_pages = {
            {8192, "kernel"},
            {pages_for_bytes(INITRD_BYTES), "initrd"},
            {pages_for_bytes(BOARD_TREE_BYTES), "dtb"},
        };
        for (const fake_region &r : fw.memory.regions()) {
            auto owner = by_pages.find(r.pages);
            if (r.allocated && owner != by_pages.end())
                held.releases[owner->second] = "FreePages " + hex(r.start) + " " + std::to_string(r.pages);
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

void PrintTo(const exit_case &c, std::ostream *out) { *out << c.name; }

class stub_entry_exit : public stub_entry_failure, public ::testing::WithParamInterface<exit_case> {};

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
        for (size_t bar; (bar = calls.find('|')) != std::string::npos; calls = calls.substr(bar + 1))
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

// The leak check itself: one block or span left over is seen, after a
// hand-over as after a failed exit.
struct planted_leak {
    const char *name;
    bool pages;
    bool exit_fails;
};

void PrintTo(const planted_leak &c, std::ostream *out) { *out << c.name; }

class stub_entry_leak_check : public stub_entry_test, public ::testing::WithParamInterface<planted_leak> {};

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

    EXPECT_EQ(boot(u"dtb=board.dtb"), c.exit_fails ? EFI_LOAD_ERROR : EFI_SUCCESS);
    EXPECT_EQ(booted, !c.exit_fails);
    const std::vector<std::string> found = leaks();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_NE(found[0].find(hex(planted)), std::string::npos) << found[0];
    kept_on_purpose.insert(planted);
}

INSTANTIATE_TEST_SUITE_P(Outcomes, stub_entry_leak_check,
                         ::testing::Values(planted_leak{"pool_block_after_hand_over", false, false},
                                           planted_leak{"page_after_hand_over", true, false},
                                           planted_leak{"pool_block_after_failed_exit", false, true},
                                           planted_leak{"page_after_failed_exit", true, true}),
                         [](const ::testing::TestParamInfo<planted_leak> &info) {
                             return std::string(info.param.name);
                         });

// Failures the boot goes on after, each with its line (or none) and what
// the kernel then lacks.
struct survived_case {
    const char *name;
    std::function<void(fake_firmware &)> arrange;
    const char *line;
    const EFI_GUID *table_missing; // or null
    bool initrd_missing;
};

void PrintTo(const survived_case &c, std::ostream *out) { *out << c.name; }

uint64_t refused_memreserve_record;

class stub_entry_survives : public stub_entry_test, public ::testing::WithParamInterface<survived_case> {
protected:
    void SetUp() override
    {
        stub_entry_test::SetUp();
        refused_memreserve_record = 0;
    }
};

TEST_P(stub_entry_survives, BootsOnWithoutWhatFailed)
{
    const survived_case &c = GetParam();
    c.arrange(fw);
    ASSERT_EQ(boot(u"root=x"), EFI_SUCCESS);
    const std::string out = fw.output_utf8();
    if (*c.line) {
        EXPECT_EQ(occurrences(out, std::string("EFI stub: ") + c.line + "\r\n"), 1u) << out;
    }
    EXPECT_EQ(occurrences(out, "ERROR"), *c.line ? 1u : 0u) << out;
    if (c.table_missing) {
        EXPECT_EQ(fw.configuration_table(*c.table_missing), nullptr);
    }
    const int chosen = fdt_path_offset(fake_reentry.tree, "/chosen");
    EXPECT_EQ(fdt_getprop(fake_reentry.tree, chosen, "dravo,initrd-start", nullptr) == nullptr, c.initrd_missing);

    // A record whose installation failed is not freed: it stays with the kernel.
    if (refused_memreserve_record) {
        EXPECT_TRUE(fw.pool_blocks().count((void *)(uintptr_t)refused_memreserve_record));
        kept_on_purpose.insert(refused_memreserve_record);
    }
}

// The GUID argument lives on the caller's stack: it is read during the call.
bool is_memreserve_install(const fake_call &call)
{
    if (call.service != fake_service::install_configuration_table || !(guid_at(call.args[0]) == MEMRESERVE_TABLE_GUID))
        return false;
    refused_memreserve_record = call.args[1];
    return true;
}

// The pool request that follows the RNG lookup (no RNG is offered): the
// memory-reservation record's.
std::function<bool(const fake_call &)> after_rng_lookup(fake_service service)
{
    return [service, armed = false](const fake_call &call) mutable {
        if (call.service == fake_service::locate_protocol && guid_at(call.args[0]) == EFI_RNG_PROTOCOL_GUID)
            armed = true;
        return armed && call.service == service;
    };
}

bool is_graphics_lookup(const fake_call &call)
{
    return call.service == fake_service::handle_protocol &&
           guid_at(call.args[1]) == EFI_GRAPHICS_OUTPUT_PROTOCOL_GUID;
}

INSTANTIATE_TEST_SUITE_P(
    Failures, stub_entry_survives,
    ::testing::Values(
        survived_case{"memreserve_pool",
                      [](fake_firmware &fw) { fw.fail_when(after_rng_lookup(fake_service::allocate_pool), EFI_OUT_OF_RESOURCES); },
                      "ERROR: Failed to allocate memreserve entry!", &MEMRESERVE_TABLE_GUID, false},
        survived_case{"memreserve_install",
                      [](fake_firmware &fw) { fw.fail_when(is_memreserve_install, EFI_OUT_OF_RESOURCES); },
                      "ERROR: Failed to install memreserve config table!", &MEMRESERVE_TABLE_GUID, false},
        survived_case{"graphics_lookup",
                      [](fake_firmware &fw) { fw.fail_when(is_graphics_lookup, EFI_DEVICE_ERROR); }, "",
                      &DISPLAY_INFO_TABLE_GUID, false},
        survived_case{"initrd_path_lookup",
                      [](fake_firmware &fw) { fw.fail(fake_service::locate_device_path, EFI_DEVICE_ERROR); },
                      "ERROR: Failed to load initrd!", nullptr, true}),
    [](const ::testing::TestParamInfo<survived_case> &info) { return std::string(info.param.name); });

TEST_F(stub_entry_test, InitrdLiesBelowTheKernels4MiBBoundaryPlus512MiB)
{
    // Memory from 2 MiB into the arena: the kernel's base is 2 MiB but not
    // 4 MiB aligned.
    const uint64_t base = fake_memory::arena_base();
    const uint64_t reserved_pages = 0x200000 / EFI_PAGE_SIZE;
    fw.memory.set_map({{EfiReservedMemoryType, base, reserved_pages},
                       {EfiConventionalMemory, base + 0x200000, fake_memory::arena_size() / EFI_PAGE_SIZE - reserved_pages}});
    ASSERT_EQ(boot(u""), EFI_SUCCESS);
    ASSERT_EQ(fake_reentry.kernel_dest & 0x3fffff, 0x208000u);

    const uint64_t hard_limit = (fake_reentry.kernel_dest & ~0x3fffffu) + 0x20000000u;
    size_t initrd_allocations = 0;
    for (const fake_call &call : fw.calls_of(fake_service::allocate_pages))
        if (call.args[2] == pages_for_bytes(INITRD_BYTES)) {
            initrd_allocations++;
            EXPECT_EQ(call.args[0], AllocateMaxAddress);
            EXPECT_EQ(call.args[3], hard_limit - 1) << "the last byte below the limit";
        }
    EXPECT_EQ(initrd_allocations, 1u);
}

} // namespace
