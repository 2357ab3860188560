// The processor registers the stub reads. Target builds read the real
// registers (cpu_regs_arm.cpp); host tests supply their own.
#pragma once

#include "common/arm_registers.h"

#include <stdint.h>

uint32_t read_cpsr(void);
uint32_t read_sctlr(void);
// Valid in HYP mode only.
uint32_t read_hsctlr(void);
uint32_t read_id_mmfr0(void);
