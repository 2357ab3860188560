#include "efi_stub/cpu_state.h"

#include "efi_stub/console.h"
#include "efi_stub/cpu_regs.h"
#include "efi_stub/stub_globals.h"

namespace {

bool in_hyp_mode(uint32_t cpsr)
{
    return (cpsr & PSR_MODE_MASK) == PSR_MODE_HYP;
}

uint32_t read_control_register(uint32_t cpsr)
{
    return in_hyp_mode(cpsr) ? read_hsctlr() : read_sctlr();
}

// The VMSA field of ID_MMFR0 as a signed 4-bit value: 5 to 7 mean the
// long-descriptor translation the kernel is built for.
bool supports_large_physical_addresses(uint32_t id_mmfr0)
{
    const int32_t vmsa = int32_t(id_mmfr0 << 28) >> 28;
    return vmsa >= 5 && vmsa <= 7;
}

// A refused start gives the record back, latest first: its table entry
// (once installed), then its pool memory.
void release_record(EFI_BOOT_SERVICES *bs, bool installed)
{
    if (installed)
        bs->InstallConfigurationTable(&CPU_STATE_TABLE_GUID, nullptr);
    bs->FreePool(cpu_state);
    cpu_state = nullptr;
}

} // namespace

EFI_STATUS check_cpu_and_record_state(void)
{
    const uint32_t cpsr = read_cpsr();
    const uint32_t control = read_control_register(cpsr);
    log_message(LOG_INFO "Entering in %s mode with MMU %sabled\n",
                in_hyp_mode(cpsr) ? "HYP" : "SVC",
                (control & SCTLR_M) ? "en" : "dis"); // HSCTLR_M is the same bit

    EFI_BOOT_SERVICES *bs = system_table->BootServices;
    void *record = nullptr;
    EFI_STATUS status = bs->AllocatePool(EfiLoaderData, sizeof(cpu_state_record), &record);
    if (EFI_ERROR(status)) {
        log_message(LOG_ERROR "ERROR: allocate_pool() failed\n");
        return status;
    }
    cpu_state = static_cast<cpu_state_record *>(record);
    cpu_state->cpsr_at_entry = cpsr;
    cpu_state->sctlr_at_entry = control;

    status = bs->InstallConfigurationTable(&CPU_STATE_TABLE_GUID, cpu_state);
    if (EFI_ERROR(status)) {
        log_message(LOG_ERROR "ERROR: install_configuration_table() failed\n");
        release_record(bs, false);
        return status;
    }

    if (!supports_large_physical_addresses(read_id_mmfr0())) {
        log_message(LOG_ERROR "ERROR: This LPAE kernel is not supported by your CPU\n");
        release_record(bs, true);
        return EFI_UNSUPPORTED;
    }
    return EFI_SUCCESS;
}

void record_cpu_state_at_exit(void)
{
    const uint32_t cpsr = read_cpsr();
    cpu_state->cpsr_at_exit = cpsr;
    cpu_state->sctlr_at_exit = read_control_register(cpsr);
}
