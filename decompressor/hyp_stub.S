/*
 * The hypervisor-mode stub: lets the decompressor, running in SVC mode,
 * reach HYP mode again to move the HYP vector base and to enter the kernel
 * in HYP mode.
 */
#include "decompressor/startup.h"

#define HDCR_HPMN_MASK		0x1f
#define SCTLR_CP15BEN		(1 << 5)
#define SCTLR_ITD		(1 << 7)
#define SCTLR_SED		(1 << 8)
#define SCTLR_WXN		(1 << 19)
#define SCTLR_UWXN		(1 << 20)
#define ID_PFR1_GIC_MASK	0xf0000000
#define ICC_HSRE_SRE		(1 << 0)
#define ICC_HSRE_ENABLE		(1 << 3)

	.arm
	.syntax	unified
	.text

/*
 * hyp_stub_setup: in HYP mode, puts the HYP registers into a state that
 * traps nothing and installs stub_vector_table; in any other mode returns
 * at once having changed nothing.
 * In: nothing. Out: nothing.
 * Preserved: r0-r9, r12, sp and every system register outside HYP mode.
 * Clobbered: r10, r11, the condition flags.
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
	mcr	p15, 4, r10, c1, c1, 0	@ HCR: no traps of the lower modes
	mcr	p15, 4, r10, c1, c1, 2	@ HCPTR: no coprocessor traps
	mcr	p15, 4, r10, c1, c1, 3	@ HSTR: no system-register traps
	mcr	p15, 4, r10, c1, c0, 0	@ HSCTLR: MMU, caches off; A32, LE
	/* HDCR: only HPMN, the counters left to the lower modes, survives. */
	mrc	p15, 4, r10, c1, c1, 1
	and	r10, r10, #HDCR_HPMN_MASK
	mcr	p15, 4, r10, c1, c1, 1
	/* SCTLR of the lower modes: CP15 barriers on; IT, SETEND and the
	   write-implies-never controls off. */
	mrc	p15, 0, r10, c1, c0, 0
	orr	r10, r10, #SCTLR_CP15BEN
	bic	r10, r10, #(SCTLR_ITD | SCTLR_SED)
	bic	r10, r10, #(SCTLR_WXN | SCTLR_UWXN)
	mcr	p15, 0, r10, c1, c0, 0
	/* The lower modes read the real identification values. */
	mrc	p15, 0, r10, c0, c0, 0	@ MIDR
	mcr	p15, 4, r10, c0, c0, 0	@ VPIDR
	mrc	p15, 0, r11, c0, c0, 5	@ MPIDR
	mcr	p15, 4, r11, c0, c0, 5	@ VMPIDR
	/* GIC CPU interface with system registers: let HYP use them, and
	   clear the virtual interface's control once they are on. */
	mrc	p15, 0, r10, c0, c1, 1	@ ID_PFR1
	tst	r10, #ID_PFR1_GIC_MASK
	beq	1f
	mrc	p15, 4, r10, c12, c9, 5	@ ICC_HSRE
	orr	r10, r10, #(ICC_HSRE_SRE | ICC_HSRE_ENABLE)
	mcr	p15, 4, r10, c12, c9, 5
	isb
	mrc	p15, 4, r10, c12, c9, 5
	tst	r10, #ICC_HSRE_SRE
	movne	r10, #0
	mcrne	p15, 4, r10, c12, c11, 0	@ ICH_HCR
1:	isb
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
