/*
 * The continuation the EFI stub enters once, after it has left boot
 * services. The image runs where the firmware loaded it.
 */
#include "common/arm_registers.h"
#include "decompressor/startup.h"

	.arm
	.syntax	unified
	.section .stretch.5_uefi_reentry, "ax"

/*
 * uefi_reentry: cleans its own cache code and the tree, settles the mode,
 * marks the caches off when the MMU is, and goes on to fixup_and_decode.
 * In:        r0 = kernel_dest, r1 = device tree, r2 = the tree's size in
 *            bytes.
 * Out:       never returns.
 * Preserved: nothing the caller could see again.
 * Clobbered: every register; r6 holds the tree size until the tree has
 *            been cleaned.
 * Mode:      SVC or HYP, MMU on or off, the firmware's interrupt masks.
 */
	.global	uefi_reentry
	.type	uefi_reentry, %function
uefi_reentry:
	mov	r4, r0
	mov	r8, r1
	mov	r6, r2

	/* Everything that runs around the moment the caches go off. */
	ADDRESS_OF r0, cache_op_dispatch
	ADDRESS_OF r1, uefi_reentry_end
	bl	clean_caches_range

	mrs	r0, cpsr
	msr	spsr_cxsf, r0		@ the firmware's mode is the entry mode

	and	r0, r0, #PSR_MODE_MASK
	cmp	r0, #PSR_MODE_HYP
	bne	3f
	ENTER_VIRT
	cp15_read r0, HSCTLR
	tst	r0, #HSCTLR_M
	beq	1f
	/* HYP MMU on: stay in HYP on the firmware's translation. Exceptions
	   taken to HYP must run A32 code: the hand-over enters slot 2. */
	bic	r0, r0, #HSCTLR_TE
	cp15_write r0, HSCTLR
	adr	r0, handover_vectors_address
	ldr	r1, [r0]
	add	r0, r0, r1
	cp15_write r0, HVBAR
	isb_v7
	b	4f

	/* HYP MMU off: install the stub and drop to SVC like the boot path. */
1:	bl	hyp_stub_setup
	mrs	r0, cpsr
	bic	r0, r0, #PSR_MODE_MASK
	orr	r0, r0, #(PSR_MODE_SVC | PSR_I | PSR_F)
	orr	r0, r0, #PSR_A
	msr	spsr_cxsf, r0
	adr	lr, 2f
	msr	elr_hyp, lr
	eret
2:	mov	r0, #PSR_MODE_HYP
	msr	spsr_cxsf, r0
	orr	r4, r4, #CACHES_OFF_FLAG
	b	4f
	LEAVE_VIRT

3:	cp15_read r0, SCTLR
	tst	r0, #SCTLR_M
	orreq	r4, r4, #CACHES_OFF_FLAG

4:	mov	r0, r8
	add	r1, r8, r6
	bl	clean_caches_range

	ADDRESS_OF sp, stack_top
	mvn	r7, #0			@ machine number: all ones
	b	fixup_and_decode
	.size	uefi_reentry, . - uefi_reentry

	.balign	4
handover_vectors_address:
	.word	handover_vectors - handover_vectors_address

	.global	uefi_reentry_end
uefi_reentry_end:
