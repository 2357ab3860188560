// The processor registers the stub reads. Target builds read the real
// registers (cpu_regs_arm.cpp); host tests supply their own.
#pragma once

#include <stdint.h>

uint32_t read_cpsr(void);
uint32_t read_sctlr(void);
// Valid in HYP mode only.
uint32_t read_hsctlr(void);
uint32_t read_id_mmfr0(void);

#define CPSR_MODE_MASK 0x1fu
#define CPSR_MODE_HYP 0x1au
