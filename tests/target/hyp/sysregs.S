// Accessors of the system registers the HYP tests set and inspect:
// read_NAME() returns the register, write_NAME(value) writes it and
// synchronises. Leaf routines: in r0, out r0, nothing else is touched.
// The HYP registers are reachable in HYP mode only.
    .syntax unified
    .arm
    .arch   armv7-a
    .arch_extension virt
    .text

.macro SYSREG name, opc1, crn, crm, opc2
    .global read_\name
read_\name:
    mrc     p15, \opc1, r0, \crn, \crm, \opc2
    mov     pc, lr
    .global write_\name
write_\name:
    mcr     p15, \opc1, r0, \crn, \crm, \opc2
    isb
    mov     pc, lr
.endm

    SYSREG  midr,     0, c0,  c0,  0
    SYSREG  mpidr,    0, c0,  c0,  5
    SYSREG  id_pfr1,  0, c0,  c1,  1
    SYSREG  sctlr,    0, c1,  c0,  0
    SYSREG  vpidr,    4, c0,  c0,  0
    SYSREG  vmpidr,   4, c0,  c0,  5
    SYSREG  hsctlr,   4, c1,  c0,  0
    SYSREG  hcr,      4, c1,  c1,  0
    SYSREG  hdcr,     4, c1,  c1,  1
    SYSREG  hcptr,    4, c1,  c1,  2
    SYSREG  hstr,     4, c1,  c1,  3
    SYSREG  hvbar,    4, c12, c0,  0
    SYSREG  icc_hsre, 4, c12, c9,  5
    SYSREG  ich_hcr,  4, c12, c11, 0

    .global read_cpsr
read_cpsr:
    mrs     r0, cpsr
    mov     pc, lr

    .global read_spsr
read_spsr:
    mrs     r0, spsr
    mov     pc, lr
