// System-register accessors of the HYP tests (sysregs.S); the registers'
// bits are named in common/arm_registers.h.
#pragma once

#include "common/arm_registers.h"

#include <stdint.h>

#define TEST_SYSREG(name)                                                                          \
    uint32_t read_##name(void);                                                                    \
    void write_##name(uint32_t value);

extern "C" {
TEST_SYSREG(midr)
TEST_SYSREG(mpidr)
TEST_SYSREG(id_pfr1)
TEST_SYSREG(sctlr)
TEST_SYSREG(vpidr)
TEST_SYSREG(vmpidr)
TEST_SYSREG(hsctlr)
TEST_SYSREG(hcr)
TEST_SYSREG(hdcr)
TEST_SYSREG(hcptr)
TEST_SYSREG(hstr)
TEST_SYSREG(hvbar)
TEST_SYSREG(icc_hsre)
TEST_SYSREG(ich_hcr)
uint32_t read_cpsr(void);
// SPSR of the current mode.
uint32_t read_spsr(void);
}

#undef TEST_SYSREG
