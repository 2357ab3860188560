/*
 * Runs check_cpu_and_record_state and record_cpu_state_at_exit against scripted processor
 * registers and fake firmware services. A test sets fields of the global fake_cpu, makes the call
 * and compares the status, the console text, the configuration table and the global cpu_state.
 * After a successful check cpu_state points at a pool block that is also installed as a table. A
 * loop that checks again must therefore remove the table, free the block and null the pointer
 * before its next round.
 */
#include "efi_stub/cpu_state.h"
#include "fake_cpu_regs.h"
#include "stub_test.h"

namespace {

class cpu_state_test : public stub_test {
protected:
    void SetUp() override
    {
        stub_test::SetUp();
        // fake_cpu is global and outlives a test, so the defaults are put back here; otherwise
        // registers set by one test would leak into the next.
        fake_cpu = fake_cpu_registers();
    }
    void TearDown() override
    {
        // An installed record is the firmware's from then on.
        if (cpu_state)
            fw.free_pool(cpu_state);
        stub_test::TearDown();
    }
};

TEST_F(cpu_state_test, OnlyVmsaFiveToSevenPasses)
{
    for (uint32_t vmsa = 0; vmsa < 16; vmsa++) {
        SCOPED_TRACE(vmsa);
        fw.calls.clear();
        // The VMSA number sits in the low four bits and the other digits stay fixed: 5 gives
        // 0x10201105, which passes, and 8 gives 0x10201108, which is refused.
        fake_cpu.id_mmfr0 = 0x10201100 | vmsa;
        const bool passes = vmsa >= 5 && vmsa <= 7;
        EXPECT_EQ(check_cpu_and_record_state(), passes ? EFI_SUCCESS : EFI_UNSUPPORTED);
        if (passes) {
            ASSERT_NE(cpu_state, nullptr);
            EXPECT_EQ(fw.configuration_table(CPU_STATE_TABLE_GUID), cpu_state);
            // Installing a null pointer removes the entry. It goes first so that the table never
            // refers to a freed block, and the null afterwards keeps TearDown from freeing it
            // twice.
            fw.install_configuration_table(&CPU_STATE_TABLE_GUID, nullptr);
            fw.free_pool(cpu_state);
            cpu_state = nullptr;
        } else {
            EXPECT_EQ(fw.configuration_table(CPU_STATE_TABLE_GUID), nullptr)
                << "the table is removed again";
            EXPECT_EQ(cpu_state, nullptr);
            EXPECT_NE(
                fw.output_utf8().find("ERROR: This LPAE kernel is not supported by your CPU\r\n"),
                std::string::npos);
        }
        fw.clear_output();
    }
}

TEST_F(cpu_state_test, ReportsAndRecordsModeAndControlRegister)
{
    struct mode_case {
        uint32_t cpsr, sctlr, hsctlr;
        const char *line;
        uint32_t recorded_control;
    };
    // The low five bits of cpsr select the mode: 0x1a is HYP, 0x13 is SVC, and 0x1f is reported as
    // SVC too. Bit 0 of the control register is the MMU bit. Each row gives it opposite values in
    // sctlr and hsctlr, so reading the wrong register yields the wrong line.
    const mode_case cases[] = {
        {0x600001da, 0x00c50878, 0x30c51835, "EFI stub: Entering in HYP mode with MMU enabled\r\n",
         0x30c51835},
        {0x600001da, 0x00c50879, 0x30c51834, "EFI stub: Entering in HYP mode with MMU disabled\r\n",
         0x30c51834},
        {0x600001d3, 0x00c50879, 0, "EFI stub: Entering in SVC mode with MMU enabled\r\n",
         0x00c50879},
        {0x600001df, 0x00c50878, 0xffffffff, "EFI stub: Entering in SVC mode with MMU disabled\r\n",
         0x00c50878},
    };
    for (const mode_case &c : cases) {
        fake_cpu.cpsr = c.cpsr;
        fake_cpu.sctlr = c.sctlr;
        fake_cpu.hsctlr = c.hsctlr;
        fw.clear_output();
        ASSERT_EQ(check_cpu_and_record_state(), EFI_SUCCESS);
        EXPECT_EQ(fw.output_utf8(), c.line);
        EXPECT_EQ(cpu_state->cpsr_at_entry, c.cpsr);
        EXPECT_EQ(cpu_state->sctlr_at_entry, c.recorded_control);

        fake_cpu.cpsr = 0x600001d3;
        fake_cpu.sctlr = 0x00c50078;
        record_cpu_state_at_exit();
        EXPECT_EQ(cpu_state->cpsr_at_exit, 0x600001d3u);
        EXPECT_EQ(cpu_state->sctlr_at_exit, 0x00c50078u);
        fw.install_configuration_table(&CPU_STATE_TABLE_GUID, nullptr);
        fw.free_pool(cpu_state);
        cpu_state = nullptr;
    }
}

TEST_F(cpu_state_test, ExitStateInHypReadsHsctlr)
{
    ASSERT_EQ(check_cpu_and_record_state(), EFI_SUCCESS);
    // The entry was recorded in SVC mode. Switching to HYP in between shows that the mode at exit,
    // not the one at entry, selects the register.
    fake_cpu.cpsr = 0x600001da;
    fake_cpu.hsctlr = 0x30c50830;
    record_cpu_state_at_exit();
    EXPECT_EQ(cpu_state->sctlr_at_exit, 0x30c50830u);
}

TEST_F(cpu_state_test, RefusedProcessorRemovesTheTableBeforeFreeingTheRecord)
{
    fake_cpu.id_mmfr0 = 0x10201100 | 3;
    fw.calls.clear();
    EXPECT_EQ(check_cpu_and_record_state(), EFI_UNSUPPORTED);
    std::vector<fake_service> releases;
    for (const fake_call &call : fw.calls)
        if (call.service == fake_service::install_configuration_table ||
            call.service == fake_service::free_pool)
            releases.push_back(call.service);
    // The first install adds the record, the second removes it, and only then is the pool block
    // freed.
    EXPECT_EQ(releases, (std::vector<fake_service>{fake_service::install_configuration_table,
                                                   fake_service::install_configuration_table,
                                                   fake_service::free_pool}));
    EXPECT_EQ(cpu_state, nullptr);
}

TEST_F(cpu_state_test, FailingServicesCleanUp)
{
    fw.fail(fake_service::allocate_pool, EFI_OUT_OF_RESOURCES);
    EXPECT_EQ(check_cpu_and_record_state(), EFI_OUT_OF_RESOURCES);
    EXPECT_NE(fw.output_utf8().find("ERROR: allocate_pool() failed\r\n"), std::string::npos);
    EXPECT_EQ(fw.count(fake_service::install_configuration_table), 0u);

    // The armed failure is used up by one call, so this second check gets past allocate_pool and
    // fails at the install.
    fw.clear_output();
    fw.fail(fake_service::install_configuration_table, EFI_INVALID_PARAMETER);
    EXPECT_EQ(check_cpu_and_record_state(), EFI_INVALID_PARAMETER);
    EXPECT_NE(fw.output_utf8().find("ERROR: install_configuration_table() failed\r\n"),
              std::string::npos);
    EXPECT_EQ(cpu_state, nullptr) << "the record was freed";
}

} // namespace
