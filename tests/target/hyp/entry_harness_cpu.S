/*
 * Processor set-up of the entry harness: the firmware's translation in
 * HYP or SVC mode, the interrupt masks it leaves, and the jump.
 */
#include "common/arm_registers.h"

	.syntax	unified
	.arm
	.arch	armv7-a
	.arch_extension	virt
	.text

/*
 * hyp_mmu_on: HYP translation on through the long-descriptor table at r0
 * (level 1, 1 GiB blocks, T0SZ = 0); attribute 0 normal write-back, 1
 * device. HSCTLR gains M, C and I, and TE: exceptions taken to HYP would
 * run Thumb code, which the image must undo before its own hypervisor call.
 *   In:        r0 = table.
 *   Out:       nothing.
 *   Preserved: r3-r12, sp, lr.
 *   Clobbered: r0-r2.
 *   Mode:      HYP.
 */
	.global	hyp_mmu_on
	.type	hyp_mmu_on, %function
hyp_mmu_on:
	ldr	r1, =0x000004ff
	cp15_write	r1, HMAIR0
	ldr	r1, =0x80003500         @ inner shareable, write-back walks
	cp15_write	r1, HTCR
	mov	r1, #0
	cp15_write64	r0, r1, HTTBR
	isb_v7
	cp15_write	r0, TLBIALLH
	dsb_v7
	isb_v7
	cp15_read	r1, HSCTLR
	ldr	r2, =(HSCTLR_TE | HSCTLR_I | HSCTLR_C | HSCTLR_M)
	orr	r1, r1, r2
	cp15_write	r1, HSCTLR
	isb_v7
	mov	pc, lr
	.ltorg
	.size	hyp_mmu_on, . - hyp_mmu_on

/*
 * svc_mmu_on: PL1 translation on through the short-descriptor table at r0,
 * all domains client; SCTLR gains M, C and I.
 *   In:        r0 = table (16 KiB aligned).
 *   Out:       nothing.
 *   Preserved: r2-r12, sp, lr.
 *   Clobbered: r0, r1.
 *   Mode:      SVC.
 */
	.global	svc_mmu_on
	.type	svc_mmu_on, %function
svc_mmu_on:
	mov	r1, #0
	cp15_write	r1, TTBCR            @ short descriptors, TTBR0 only
	cp15_write	r0, TTBR0
	ldr	r1, =0x55555555         @ every domain client
	cp15_write	r1, DACR
	mov	r1, #0
	cp15_write	r1, TLBIALL
	dsb_v7
	isb_v7
	cp15_read	r1, SCTLR
	orr	r1, r1, #SCTLR_I
	orr	r1, r1, #(SCTLR_C | SCTLR_M)
	cp15_write	r1, SCTLR
	isb_v7
	mov	pc, lr
	.ltorg
	.size	svc_mmu_on, . - svc_mmu_on

/*
 * unmask_exceptions: clears CPSR.A, I and F. Nothing can interrupt: the
 * interrupt controller is still off as QEMU reset it.
 *   In:        nothing.
 *   Out:       nothing.
 *   Preserved: r1-r12, sp, lr.
 *   Clobbered: r0.
 *   Mode:      SVC or HYP.
 */
	.global	unmask_exceptions
	.type	unmask_exceptions, %function
unmask_exceptions:
	mrs	r0, cpsr
	bic	r0, r0, #(PSR_A | PSR_I | PSR_F)
	msr	cpsr_xc, r0
	mov	pc, lr
	.size	unmask_exceptions, . - unmask_exceptions

/*
 * jump_to_image: enters the image.
 *   In:        r0-r2 = the image's boot registers, r3 = entry address.
 *   Out:       never returns.
 *   Preserved: r0-r12, sp.
 *   Clobbered: nothing.
 *   Mode:      SVC or HYP.
 */
	.global	jump_to_image
	.type	jump_to_image, %function
jump_to_image:
	bx	r3
	.size	jump_to_image, . - jump_to_image
