// Failures the boot goes on after, and where the initial RAM disk may lie.
#include <libfdt.h>

#include <functional>
#include <string>

#include "efi_stub/placement.h"
#include "stub_entry_fixture.h"

namespace {

// Failures the boot goes on after, each with its line (or none) and what
// the kernel then lacks.
struct survived_case {
    const char *name;
    std::function<void(fake_firmware &)> arrange;
    const char *line;
    const EFI_GUID *table_missing; // or null
    bool initrd_missing;
};

void PrintTo(const survived_case &c, std::ostream *out)
{
    *out << c.name;
}

uint64_t refused_memreserve_record;

class stub_entry_survives : public stub_entry_test,
                            public ::testing::WithParamInterface<survived_case> {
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
    EXPECT_EQ(fdt_getprop(fake_reentry.tree, chosen, "dravo,initrd-start", nullptr) == nullptr,
              c.initrd_missing);

    // A record whose installation failed is not freed: it stays with the kernel.
    if (refused_memreserve_record) {
        EXPECT_TRUE(fw.pool_blocks().count((void *)(uintptr_t)refused_memreserve_record));
        kept_on_purpose.insert(refused_memreserve_record);
    }
}

// The GUID argument lives on the caller's stack: it is read during the call.
bool is_memreserve_install(const fake_call &call)
{
    if (call.service != fake_service::install_configuration_table ||
        !(guid_at(call.args[0]) == MEMRESERVE_TABLE_GUID))
        return false;
    refused_memreserve_record = call.args[1];
    return true;
}

// The pool request that follows the RNG lookup (no RNG is offered): the
// memory-reservation record's.
std::function<bool(const fake_call &)> after_rng_lookup(fake_service service)
{
    return [service, armed = false](const fake_call &call) mutable {
        if (call.service == fake_service::locate_protocol &&
            guid_at(call.args[0]) == EFI_RNG_PROTOCOL_GUID)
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
                      [](fake_firmware &fw) {
                          fw.fail_when(after_rng_lookup(fake_service::allocate_pool),
                                       EFI_OUT_OF_RESOURCES);
                      },
                      "ERROR: Failed to allocate memreserve entry!", &MEMRESERVE_TABLE_GUID, false},
        survived_case{
            "memreserve_install",
            [](fake_firmware &fw) { fw.fail_when(is_memreserve_install, EFI_OUT_OF_RESOURCES); },
            "ERROR: Failed to install memreserve config table!", &MEMRESERVE_TABLE_GUID, false},
        survived_case{"graphics_lookup",
                      [](fake_firmware &fw) { fw.fail_when(is_graphics_lookup, EFI_DEVICE_ERROR); },
                      "", &DISPLAY_INFO_TABLE_GUID, false},
        survived_case{
            "initrd_path_lookup",
            [](fake_firmware &fw) { fw.fail(fake_service::locate_device_path, EFI_DEVICE_ERROR); },
            "ERROR: Failed to load initrd!", nullptr, true}),
    [](const ::testing::TestParamInfo<survived_case> &info) {
        return std::string(info.param.name);
    });

TEST_F(stub_entry_test, InitrdLiesBelowTheKernels4MiBBoundaryPlus512MiB)
{
    // Memory from 2 MiB into the arena: the kernel's base is 2 MiB but not
    // 4 MiB aligned.
    const uint64_t base = fake_memory::arena_base();
    const uint64_t reserved_pages = 0x200000 / EFI_PAGE_SIZE;
    fw.memory.set_map({{EfiReservedMemoryType, base, reserved_pages},
                       {EfiConventionalMemory, base + 0x200000,
                        fake_memory::arena_size() / EFI_PAGE_SIZE - reserved_pages}});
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
