/*
 * The hypervisor-mode stub: lets the decompressor, running in SVC mode,
 * reach HYP mode again to move the HYP vector base and to enter the kernel
 * in HYP mode.
 */
#include "common/arm_registers.h"
#include "decompressor/startup.h"

	.arm
	.syntax	unified
	.text

/*
 * hyp_stub_setup: in HYP mode, puts the HYP registers into a state that
 * traps nothing and installs stub_vector_table; in any other mode returns
 * at once having changed nothing.
 * In:        lr = return.
 * Out:       nothing.
 * Preserved: r0-r9, r12, sp and every system register outside HYP mode.
 * Clobbered: r10, r11, flags.
 * Mode:      any; acts in HYP mode only.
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
	cp15_write r10, HVBAR
	mov	r10, #0
	cp15_write r10, HCR		@ no traps of the lower modes
	cp15_write r10, HCPTR		@ no coprocessor traps
	cp15_write r10, HSTR		@ no system-register traps
	cp15_write r10, HSCTLR		@ MMU, caches off; A32, LE
	/* HDCR: only HPMN, the counters left to the lower modes, survives. */
	cp15_read r10, HDCR
	and	r10, r10, #HDCR_HPMN_MASK
	cp15_write r10, HDCR
	/* SCTLR of the lower modes: CP15 barriers on; IT, SETEND and the
	   write-implies-never controls off. */
	cp15_read r10, SCTLR
	orr	r10, r10, #SCTLR_CP15BEN
	bic	r10, r10, #(SCTLR_ITD | SCTLR_SED)
	bic	r10, r10, #(SCTLR_WXN | SCTLR_UWXN)
	cp15_write r10, SCTLR
	/* The lower modes read the real identification values. */
	cp15_read r10, MIDR
	cp15_write r10, VPIDR
	cp15_read r11, MPIDR
	cp15_write r11, VMPIDR
	/* GIC CPU interface with system registers: let HYP use them, and
	   clear the virtual interface's control once they are on. */
	cp15_read r10, ID_PFR1
	tst	r10, #ID_PFR1_GIC_MASK
	beq	1f
	cp15_read r10, ICC_HSRE
	orr	r10, r10, #(ICC_HSRE_SRE | ICC_HSRE_ENABLE)
	cp15_write r10, ICC_HSRE
	isb_v7
	cp15_read r10, ICC_HSRE
	tst	r10, #ICC_HSRE_SRE
	movne	r10, #0
	cp15_write r10, ICH_HCR, ne
1:	isb_v7
	LEAVE_VIRT
	mov	pc, lr
	.size	hyp_stub_setup, . - hyp_stub_setup

/*
 * hyp_set_vector_base: hypervisor-call operation 0.
 * In:        r0 = new HYP vector base (32-byte aligned), lr = return.
 * Out:       nothing (the call's result 0 is dropped).
 * Preserved: r2-r12, sp, lr.
 * Clobbered: r0, r1.
 * Mode:      a mode below HYP with the stub installed; called in HYP mode
 *            itself, the call is taken at slot 2 of the current table.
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
	.size	hyp_set_vector_base, . - hyp_set_vector_base

	.balign	32
	.global	stub_vector_table
	.type	stub_vector_table, %function
stub_vector_table:
	b	.
	b	.
	b	.
	b	.
	b	.
	b	hyp_call_handler	@ hypervisor trap from a lower mode
	b	.
	b	.
	.size	stub_vector_table, . - stub_vector_table

/*
 * hyp_call_handler: entered through slot 5 only.
 * In:        r0 = operation, r1 = argument; SPSR_hyp and ELR_hyp = the
 *            caller's.
 * Out:       r0 = result (operation 1 does not return).
 * Preserved: r1-r12, the caller's sp and lr.
 * Clobbered: r0.
 * Mode:      HYP.
 */
	.type	hyp_call_handler, %function
hyp_call_handler:
	ENTER_VIRT
	cmp	r0, #HYP_OP_SET_VECTOR_BASE
	bne	1f
	cp15_write r1, HVBAR
	isb_v7
	mov	r0, #0
	eret
1:	cmp	r0, #HYP_OP_BRANCH
	bxeq	r1			@ continues in HYP mode, never returns
	ldr	r0, =HYP_BAD_CALL
	eret
	LEAVE_VIRT
	.ltorg
	.size	hyp_call_handler, . - hyp_call_handler

/*
 * hyp_branch_to: hypervisor-call operation 1; does not return while the
 * stub is installed.
 * In:        r0 = address (bit 0 selects Thumb), lr = return.
 * Out:       continues at the address in HYP mode.
 * Preserved: r2-r12, sp, lr.
 * Clobbered: r0, r1.
 * Mode:      a mode below HYP with the stub installed.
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
	.size	hyp_branch_to, . - hyp_branch_to
