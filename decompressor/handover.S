/*
 * The hand-over to the kernel: directly in the mode the start-up runs in,
 * or, when the image was entered in HYP mode, through a hypervisor call
 * into handover_vectors so that the kernel starts in HYP mode.
 *
 * In (all three entries): r4 = kernel_dest (bit 0 clear), r7 = machine
 * number, r8 = boot-data pointer; SPSR mode field = the entry mode.
 * Never returns.
 */
#include "decompressor/startup.h"

	.arm
	.syntax	unified
	.section .stretch.4_handover, "ax"

	.global	hand_over
	.type	hand_over, %function
hand_over:
	mrs	r0, spsr
	and	r0, r0, #PSR_MODE_MASK
	cmp	r0, #PSR_MODE_HYP
	bne	jump_to_kernel
	/* From SVC the call below enters slot 5; from HYP itself (re-entry
	   with the HYP MMU on) the call inside hyp_set_vector_base is taken
	   at slot 2 and does not return. */
	adr	r0, handover_vectors
	bl	hyp_set_vector_base
	ENTER_VIRT
	hvc	#0
	LEAVE_VIRT
	b	.

	.balign	32
	.global	handover_vectors
handover_vectors:
	b	.			@ reset
	b	.			@ undefined instruction
	b	hyp_mmu_off_then_jump	@ hypervisor call taken in HYP mode
	b	.			@ prefetch abort
	b	.			@ data abort
	b	jump_to_kernel		@ hypervisor trap from a lower mode
	b	.			@ IRQ
	b	.			@ FIQ

/* r0 = 0, r1 = machine number, r2 = boot data; A32 entry at kernel_dest. */
	.global	jump_to_kernel
	.type	jump_to_kernel, %function
jump_to_kernel:
	mov	r0, #0
	mov	r1, r7
	mov	r2, r8
	mov	pc, r4

/* The firmware's HYP translation goes off right before the jump. */
	.global	hyp_mmu_off_then_jump
	.type	hyp_mmu_off_then_jump, %function
hyp_mmu_off_then_jump:
	ENTER_VIRT
	mrc	p15, 4, r0, c1, c0, 0	@ HSCTLR
	bic	r0, r0, #(HSCTLR_M | HSCTLR_C)
	mcr	p15, 4, r0, c1, c0, 0
	isb
	LEAVE_VIRT
	b	jump_to_kernel
