/* clang-format off */
// Angel semihosting as QEMU's -semihosting answers it, for the bare-metal
// test programs (the demo kernel, the target tests, the boot trampoline).
// Included by C++ and by assembly.
#pragma once

#define SEMIHOSTING_SVC 0x123456            // SVC number of a request from A32 state
#define SEMIHOSTING_SYS_WRITE0 0x04         // r1 = NUL-terminated text
#define SEMIHOSTING_SYS_EXIT_EXTENDED 0x20  // r1 = {reason, exit code}
#define SEMIHOSTING_ADP_STOPPED_APPLICATION_EXIT 0x20026

#ifdef __ASSEMBLER__
// semihosting_exit: ends QEMU with SYS_EXIT_EXTENDED, reason
// ADP_Stopped_ApplicationExit; its literal needs a pool (.ltorg) in reach.
//   In:        r0 = exit code; 8 bytes of stack.
//   Out:       does not return (spins if nobody answers).
//   Preserved: nothing.
//   Clobbered: r0, r1, sp.
//   Mode:      any privileged mode.
    .macro semihosting_exit
    ldr     r1, =SEMIHOSTING_ADP_STOPPED_APPLICATION_EXIT
    stmfd   sp!, {r0}
    stmfd   sp!, {r1}
    mov     r1, sp
    mov     r0, #SEMIHOSTING_SYS_EXIT_EXTENDED
    svc     SEMIHOSTING_SVC
1:  b       1b
    .endm

// Emits semihost_call, the routine C++ calls for one request:
//   In:        r0 = operation, r1 = parameter.
//   Out:       r0 = result.
//   Preserved: r1-r12, sp, lr.
//   Clobbered: nothing else.
//   Mode:      any privileged mode.
    .macro semihost_call_routine
    .global semihost_call
    .type semihost_call, %function
semihost_call:
    svc     SEMIHOSTING_SVC
    mov     pc, lr
    .size semihost_call, . - semihost_call
    .endm
#endif
