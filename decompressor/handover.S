/*
 * The hand-over to the kernel: directly in the mode the start-up runs in,
 * or, when the image was entered in HYP mode, through a hypervisor call
 * into handover_vectors so that the kernel starts in HYP mode.
 */
#include "common/arm_registers.h"
#include "decompressor/startup.h"

	.arm
	.syntax	unified
	.section .stretch.4_handover, "ax"

/*
 * hand_over: enters the kernel in the mode the image was entered in.
 * In:        r4 = kernel_dest (bit 0 clear), r7 = machine number, r8 =
 *            boot-data pointer; SPSR mode field = the entry mode; caches
 *            and MMU off.
 * Out:       never returns.
 * Preserved: r4, r7, r8 until the kernel's entry.
 * Clobbered: every other register.
 * Mode:      SVC, or HYP on UEFI re-entry with the HYP MMU on.
 */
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
	.size	hand_over, . - hand_over

	.balign	32
	.global	handover_vectors
	.type	handover_vectors, %function
handover_vectors:
	b	.			@ reset
	b	.			@ undefined instruction
	b	hyp_mmu_off_then_jump	@ hypervisor call taken in HYP mode
	b	.			@ prefetch abort
	b	.			@ data abort
	b	jump_to_kernel		@ hypervisor trap from a lower mode
	b	.			@ IRQ
	b	.			@ FIQ
	.size	handover_vectors, . - handover_vectors

/*
 * jump_to_kernel: the kernel's entry in A32 state at kernel_dest.
 * In:        r4 = kernel_dest, r7 = machine number, r8 = boot-data pointer.
 * Out:       never returns; the kernel gets r0 = 0, r1 = machine number,
 *            r2 = boot data.
 * Preserved: r3-r12, sp.
 * Clobbered: r0-r2.
 * Mode:      the kernel's: SVC, or HYP.
 */
	.global	jump_to_kernel
	.type	jump_to_kernel, %function
jump_to_kernel:
	mov	r0, #0
	mov	r1, r7
	mov	r2, r8
	mov	pc, r4
	.size	jump_to_kernel, . - jump_to_kernel

/*
 * hyp_mmu_off_then_jump: the firmware's HYP translation goes off right
 * before the jump.
 * In:        as jump_to_kernel.
 * Out:       never returns.
 * Preserved: r3-r12, sp.
 * Clobbered: r0-r2.
 * Mode:      HYP.
 */
	.global	hyp_mmu_off_then_jump
	.type	hyp_mmu_off_then_jump, %function
hyp_mmu_off_then_jump:
	ENTER_VIRT
	cp15_read r0, HSCTLR
	bic	r0, r0, #(HSCTLR_M | HSCTLR_C)
	cp15_write r0, HSCTLR
	isb_v7
	LEAVE_VIRT
	b	jump_to_kernel
	.size	hyp_mmu_off_then_jump, . - hyp_mmu_off_then_jump
