/*
 * The hypervisor-mode stub: lets the decompressor, running in SVC mode,
 * reach HYP mode again to move the HYP vector base and to enter the kernel
 * in HYP mode.
 */
#include "decompressor/startup.h"

	.arm
	.syntax	unified
	.text

/*
 * hyp_stub_setup: installs the stub when running in HYP mode; any other
 * mode returns at once.
 * In: nothing. Preserved: every register but r10, r11. Clobbers r10, r11.
 */
	.global	hyp_stub_setup
	.type	hyp_stub_setup, %function
hyp_stub_setup:
	mrs	r10, cpsr
	and	r10, r10, #PSR_MODE_MASK
	cmp	r10, #PSR_MODE_HYP
	movne	pc, lr
	ENTER_VIRT
	adr	r10, stub_vector_table
	mcr	p15, 4, r10, c12, c0, 0	@ HVBAR
	mov	r10, #0
	mcr	p15, 4, r10, c1, c1, 0	@ HCR
	mcr	p15, 4, r10, c1, c1, 2	@ HCPTR
	mcr	p15, 4, r10, c1, c1, 3	@ HSTR
	mcr	p15, 4, r10, c1, c0, 0	@ HSCTLR
	isb
	LEAVE_VIRT
	mov	pc, lr

/*
 * hyp_set_vector_base: hypervisor-call operation 0.
 * In: r0 = new HYP vector base. Clobbers r0, r1.
 */
	.global	hyp_set_vector_base
	.type	hyp_set_vector_base, %function
hyp_set_vector_base:
	mov	r1, r0
	mov	r0, #HYP_OP_SET_VECTOR_BASE
	ENTER_VIRT
	hvc	#0
	LEAVE_VIRT
	mov	pc, lr

	.balign	32
	.global	stub_vector_table
stub_vector_table:
	b	.
	b	.
	b	.
	b	.
	b	.
	b	hyp_call_handler	@ hypervisor trap from a lower mode
	b	.
	b	.

/*
 * hyp_call_handler: entered through slot 5 only.
 * In: r0 = operation, r1 = argument. Out: r0 = result. Uses r0, r1 only.
 */
hyp_call_handler:
	ENTER_VIRT
	cmp	r0, #HYP_OP_SET_VECTOR_BASE
	bne	1f
	mcr	p15, 4, r1, c12, c0, 0	@ HVBAR
	isb
	mov	r0, #0
	eret
1:	cmp	r0, #HYP_OP_BRANCH
	bxeq	r1			@ continues in HYP mode, never returns
	ldr	r0, =HYP_BAD_CALL
	eret
	LEAVE_VIRT
	.ltorg

/*
 * hyp_branch_to: hypervisor-call operation 1; does not return while the
 * stub is installed. In: r0 = address (bit 0 selects Thumb). Clobbers r0, r1.
 */
	.global	hyp_branch_to
	.type	hyp_branch_to, %function
hyp_branch_to:
	mov	r1, r0
	mov	r0, #HYP_OP_BRANCH
	ENTER_VIRT
	hvc	#0
	LEAVE_VIRT
	mov	pc, lr
