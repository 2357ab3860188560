// Processor and semihosting accessors for the demo kernel's C++ code.
// All are leaf routines: in r0 (and r1) as stated, out r0, clobber nothing
// else. Only MRC encodings valid on every core are used; the HYP registers
// are read only in HYP mode, which only cores with the virtualization
// extensions have.
#include "common/arm_registers.h"

    .syntax unified
    .arm
    .text

    .global read_midr
read_midr:
    cp15_read r0, MIDR
    mov     pc, lr

    .global read_sctlr
read_sctlr:
    cp15_read r0, SCTLR
    mov     pc, lr

// HSCTLR and HVBAR: valid only in HYP mode on a core with the
// virtualization extensions.
    .global read_hsctlr
read_hsctlr:
    cp15_read r0, HSCTLR
    mov     pc, lr

    .global read_hvbar
read_hvbar:
    cp15_read r0, HVBAR
    mov     pc, lr

// semihost_call: Angel semihosting request from A32 state.
//   in:  r0 = operation, r1 = parameter; out: r0 = result
    .global semihost_call
semihost_call:
    svc     0x123456
    mov     pc, lr

// demo_exit: end QEMU with SYS_EXIT_EXTENDED (ADP_Stopped_ApplicationExit).
//   in:  r0 = exit code; does not return (spins if nobody answers)
    .global demo_exit
demo_exit:
    ldr     r1, =0x20026
    stmfd   sp!, {r0}
    stmfd   sp!, {r1}
    mov     r1, sp
    mov     r0, #0x20
    svc     0x123456
1:  b       1b
