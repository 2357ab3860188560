// Processor and semihosting accessors for the demo kernel's C++ code.
// Only MRC encodings valid on every core are used; the HYP registers are
// read only in HYP mode, which only cores with the virtualization
// extensions have.
#include "common/arm_registers.h"
#include "tests/common/semihosting.h"

    .syntax unified
    .arm
    .text

// read_midr, read_sctlr, read_hsctlr, read_hvbar: one register each.
//   In:        nothing.
//   Out:       r0 = the register.
//   Preserved: r1-r12, sp, lr.
//   Clobbered: nothing else.
//   Mode:      privileged; HSCTLR and HVBAR in HYP mode only.
.macro READER name, reg:vararg
    .global read_\name
    .type read_\name, %function
read_\name:
    cp15_read r0, \reg
    mov     pc, lr
    .size read_\name, . - read_\name
.endm

    READER  midr, MIDR
    READER  sctlr, SCTLR
    READER  hsctlr, HSCTLR
    READER  hvbar, HVBAR

// semihost_call: Angel semihosting request from A32 state.
//   In:        r0 = operation, r1 = parameter.
//   Out:       r0 = result.
//   Preserved: r1-r12, sp, lr.
//   Clobbered: nothing else.
//   Mode:      any.
    .global semihost_call
    .type semihost_call, %function
semihost_call:
    svc     SEMIHOSTING_SVC
    mov     pc, lr
    .size semihost_call, . - semihost_call

// demo_exit: end QEMU with SYS_EXIT_EXTENDED (ADP_Stopped_ApplicationExit).
//   In:        r0 = exit code.
//   Out:       does not return (spins if nobody answers).
//   Preserved: nothing.
//   Clobbered: r0, r1, sp.
//   Mode:      any.
    .global demo_exit
    .type demo_exit, %function
demo_exit:
    semihosting_exit
    .ltorg
    .size demo_exit, . - demo_exit
