// The processor check at entry and the processor state the kernel finds in
// the CPU-state configuration table.
#pragma once

#include "efi_stub/uefi.h"

// Reports the mode and MMU state, installs the CPU-state record and refuses
// a processor without the large physical addresses the kernel needs.
// EFI_SUCCESS, or the failing status after printing and cleaning up.
EFI_STATUS check_cpu_and_record_state(void);

// Fills the record's exit words; called right before the hand-over.
void record_cpu_state_at_exit(void);
