// Processor set-up of the entry harness: the firmware's translation in
// HYP or SVC mode, the interrupt masks it leaves, and the jump.
    .syntax unified
    .arm
    .arch   armv7-a
    .arch_extension virt
    .text

// hyp_mmu_on: HYP translation on through the long-descriptor table at r0
// (level 1, 1 GiB blocks, T0SZ = 0); attribute 0 normal write-back, 1
// device. HSCTLR gains M, C and I, and TE: exceptions taken to HYP would
// run Thumb code, which the image must undo before its own hypervisor call.
//   in: r0 = table. Clobbers r0-r2. HYP mode only.
    .global hyp_mmu_on
hyp_mmu_on:
    ldr     r1, =0x000004ff
    mcr     p15, 4, r1, c10, c2, 0  @ HMAIR0
    ldr     r1, =0x80003500         @ inner shareable, write-back walks
    mcr     p15, 4, r1, c2, c0, 2   @ HTCR
    mov     r1, #0
    mcrr    p15, 4, r0, r1, c2      @ HTTBR
    isb
    mcr     p15, 4, r0, c8, c7, 0   @ TLBIALLH
    dsb
    isb
    mrc     p15, 4, r1, c1, c0, 0   @ HSCTLR
    ldr     r2, =0x40001005         @ TE, I, C, M
    orr     r1, r1, r2
    mcr     p15, 4, r1, c1, c0, 0
    isb
    mov     pc, lr
    .ltorg

// svc_mmu_on: PL1 translation on through the short-descriptor table at r0,
// all domains client; SCTLR gains M, C and I.
//   in: r0 = table (16 KiB aligned). Clobbers r0, r1.
    .global svc_mmu_on
svc_mmu_on:
    mov     r1, #0
    mcr     p15, 0, r1, c2, c0, 2   @ TTBCR: short descriptors, TTBR0 only
    mcr     p15, 0, r0, c2, c0, 0   @ TTBR0
    ldr     r1, =0x55555555
    mcr     p15, 0, r1, c3, c0, 0   @ DACR
    mov     r1, #0
    mcr     p15, 0, r1, c8, c7, 0   @ TLBIALL
    dsb
    isb
    mrc     p15, 0, r1, c1, c0, 0
    orr     r1, r1, #0x1000
    orr     r1, r1, #0x5
    mcr     p15, 0, r1, c1, c0, 0
    isb
    mov     pc, lr
    .ltorg

// unmask_exceptions: clears CPSR.A, I and F. Nothing can interrupt: the
// interrupt controller is still off as QEMU reset it.
    .global unmask_exceptions
unmask_exceptions:
    mrs     r0, cpsr
    bic     r0, r0, #0x1c0
    msr     cpsr_xc, r0
    mov     pc, lr

// jump_to_image: enters the image at r3 with r0-r2 as given; never returns.
    .global jump_to_image
jump_to_image:
    bx      r3
