#include <string>

#include "efi_stub/pci.h"
#include "stub_test.h"

namespace {

const uint16_t BUS_MASTER = 0x0004;
const uint16_t MEMORY_SPACE = 0x0002;

class pci : public stub_test {
protected:
    size_t index_of_first(fake_service service) const
    {
        for (size_t i = 0; i < fw.calls.size(); i++)
            if (fw.calls[i].service == service)
                return i;
        return fw.calls.size();
    }
    size_t index_of_last(fake_service service) const
    {
        size_t last = fw.calls.size();
        for (size_t i = 0; i < fw.calls.size(); i++)
            if (fw.calls[i].service == service)
                last = i;
        return last;
    }
};

TEST_F(pci, no_handles_does_nothing)
{
    stop_pci_bridge_dma();
    EXPECT_EQ(fw.count(fake_service::locate_handle), 1u);
    EXPECT_EQ(fw.count(fake_service::allocate_pool), 0u);
    EXPECT_EQ(fw.output_utf8(), "");
}

TEST_F(pci, drivers_off_bus_zero_detached_then_bridges_stop_mastering)
{
    struct function_case {
        const char *name;
        UINTN bus;
        uint16_t class_word;
        uint16_t command;
        unsigned disconnects;
        uint16_t command_after;
    };
    const function_case cases[] = {
        {"bridge on bus 0", 0, 0x0604, BUS_MASTER | MEMORY_SPACE, 0, MEMORY_SPACE},
        {"network on bus 0", 0, 0x0200, BUS_MASTER, 0, BUS_MASTER},
        {"VGA behind a bridge", 1, 0x0300, BUS_MASTER, 0, BUS_MASTER},
        {"other display behind a bridge", 1, 0x0380, BUS_MASTER, 1, BUS_MASTER},
        {"XGA display behind a bridge", 2, 0x0302, 0, 1, 0},
        {"bridge behind a bridge", 1, 0x0604, BUS_MASTER, 1, 0},
        {"bridge without bus mastering", 2, 0x0604, MEMORY_SPACE, 1, MEMORY_SPACE},
    };
    std::vector<fake_pci_function *> functions;
    for (const function_case &c : cases)
        functions.push_back(&fw.pci.add(c.bus, c.class_word, c.command));

    stop_pci_bridge_dma();

    for (size_t i = 0; i < std::size(cases); i++) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(functions[i]->disconnects, cases[i].disconnects);
        EXPECT_EQ(functions[i]->command(), cases[i].command_after);
        EXPECT_EQ(functions[i]->writes, cases[i].command != cases[i].command_after ? 1u : 0u)
            << "a bridge with bus mastering already off is not written";
    }
    for (const fake_call &call : fw.calls_of(fake_service::disconnect_controller)) {
        EXPECT_EQ(call.args[1], 0u) << "no driver image: every driver";
        EXPECT_EQ(call.args[2], 0u);
    }
    EXPECT_LT(index_of_last(fake_service::disconnect_controller),
              index_of_first(fake_service::pci_write))
        << "all drivers are detached before any bridge changes";
    EXPECT_EQ(fw.output_utf8(), "");
    ASSERT_EQ(fw.calls_of(fake_service::allocate_pool).size(), 1u);
    EXPECT_EQ(fw.calls_of(fake_service::allocate_pool)[0].args[0], EfiLoaderData);
}

TEST_F(pci, functions_that_fail_a_step_are_skipped)
{
    // Its first protocol lookup fails: skipped in the first pass only.
    fake_pci_function &lookup_fails = fw.pci.add(1, 0x0604, BUS_MASTER);
    fw.fail(fake_service::handle_protocol, EFI_UNSUPPORTED);
    fake_pci_function &no_location = fw.pci.add(1, 0x0200, BUS_MASTER);
    no_location.fail_location = true;
    fake_pci_function &unreadable = fw.pci.add(1, 0x0604, BUS_MASTER);
    unreadable.fail_reads = true;
    fake_pci_function &bridge = fw.pci.add(1, 0x0604, BUS_MASTER);

    stop_pci_bridge_dma();
    EXPECT_EQ(lookup_fails.disconnects, 0u);
    EXPECT_EQ(lookup_fails.command(), 0u);
    EXPECT_EQ(no_location.disconnects, 0u);
    EXPECT_EQ(unreadable.disconnects, 0u);
    EXPECT_EQ(unreadable.writes, 0u);
    EXPECT_EQ(bridge.disconnects, 1u);
    EXPECT_EQ(bridge.command(), 0u);
    EXPECT_EQ(fw.output_utf8(), "");
}

TEST_F(pci, failed_write_is_reported_and_the_next_bridge_handled)
{
    fake_pci_function &stuck = fw.pci.add(0, 0x0604, BUS_MASTER);
    stuck.fail_writes = true;
    fake_pci_function &next = fw.pci.add(0, 0x0604, BUS_MASTER);
    stop_pci_bridge_dma();
    EXPECT_EQ(fw.output_utf8(), "EFI stub: ERROR: Failed to disable PCI busmastering\r\n");
    EXPECT_EQ(stuck.command(), BUS_MASTER);
    EXPECT_EQ(next.command(), 0u);
}

TEST_F(pci, failed_disconnect_is_ignored)
{
    fake_pci_function &refuses = fw.pci.add(1, 0x0604, BUS_MASTER);
    fake_pci_function &next = fw.pci.add(2, 0x0200, BUS_MASTER);
    fw.fail(fake_service::disconnect_controller, EFI_DEVICE_ERROR);
    stop_pci_bridge_dma();
    EXPECT_EQ(fw.count(fake_service::disconnect_controller), 2u);
    EXPECT_EQ(next.disconnects, 1u) << "the next function is still detached";
    EXPECT_EQ(refuses.command(), 0u) << "and the bridge stops mastering all the same";
    EXPECT_EQ(fw.output_utf8(), "");
}

TEST_F(pci, handle_list_failures)
{
    struct list_case {
        const char *name;
        fake_service service;
        EFI_STATUS status;
        unsigned skip;
        const char *message;
    };
    const list_case cases[] = {
        {"size query succeeds", fake_service::locate_handle, EFI_SUCCESS, 0, ""},
        {"size query fails", fake_service::locate_handle, EFI_DEVICE_ERROR, 0,
         "EFI stub: ERROR: Failed to locate PCI I/O handles'\r\n"},
        {"no pool", fake_service::allocate_pool, EFI_OUT_OF_RESOURCES, 0,
         "EFI stub: ERROR: Failed to allocate memory for 'pci_handle'\r\n"},
        {"second query fails", fake_service::locate_handle, EFI_DEVICE_ERROR, 1,
         "EFI stub: ERROR: Failed to locate PCI I/O handles'\r\n"},
    };
    fake_pci_function &bridge = fw.pci.add(1, 0x0604, BUS_MASTER);
    for (const list_case &c : cases) {
        SCOPED_TRACE(c.name);
        fw.clear_output();
        fw.fail(c.service, c.status, c.skip);
        stop_pci_bridge_dma();
        EXPECT_EQ(fw.output_utf8(), c.message);
        EXPECT_EQ(bridge.disconnects, 0u);
        EXPECT_EQ(bridge.command(), BUS_MASTER);
        EXPECT_TRUE(fw.pool_blocks().empty());
    }
}

} // namespace
