/* clang-format off */
// Routines that read or write one coprocessor-15 register, for the C++ of
// the bare-metal test programs (the demo kernel, the target tests).
// Assembly only.
#pragma once

#include "common/arm_registers.h"

// cp15_read_routine NAME, REG: emits read_NAME.
//   In:        nothing.
//   Out:       r0 = the register.
//   Preserved: r1-r12, sp, lr.
//   Clobbered: nothing else.
//   Mode:      privileged; a HYP register in HYP mode only.
    .macro cp15_read_routine name, reg:vararg
    .global read_\name
    .type read_\name, %function
read_\name:
    cp15_read r0, \reg
    mov     pc, lr
    .size read_\name, . - read_\name
    .endm
