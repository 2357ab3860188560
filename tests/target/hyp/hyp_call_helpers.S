/*
 * Helpers of the hypervisor-call tests: mode change, register-preservation
 * harnesses around hyp_stub_setup and HVC, a second HYP vector table and
 * the HYP-mode routines reached through operation 1.
 */
	.syntax	unified
	.arm
	.arch	armv7-a
	.arch_extension	virt
	.text

#include "common/arm_registers.h"
#include "decompressor/startup.h"

#define ALT_MARKER      0xa1a1ab1e
#define PROBE_ARM_MARK  0x0a32a32a


/*
 * drop_to_svc: from HYP to SVC with A, I and F masked, by exception return.
 *   In:        lr = return.
 *   Out:       back at lr in SVC mode, sp copied into SP_svc.
 *   Preserved: r4-r12, sp, lr.
 *   Clobbered: r0-r3.
 *   Mode:      HYP.
 */
	.global	drop_to_svc
	.type	drop_to_svc, %function
drop_to_svc:
	mov	r2, sp
	mov	r3, lr
	mrs	r0, cpsr
	bic	r0, r0, #PSR_MODE_MASK
	orr	r0, r0, #PSR_MODE_SVC
	orr	r0, r0, #(PSR_A | PSR_I | PSR_F)
	msr	spsr_cxsf, r0
	adr	r1, 1f
	msr	elr_hyp, r1
	eret
1:	mov	sp, r2
	mov	pc, r3
	.size	drop_to_svc, . - drop_to_svc

/*
 * call_setup_checked: calls hyp_stub_setup with known values in r0-r9, r12.
 *   In:        nothing.
 *   Out:       r0 = mask: bit n set when rn changed (bit 13: sp).
 *   Preserved: r4-r11, sp.
 *   Clobbered: r1-r3, r12, flags, and what hyp_stub_setup sets.
 *   Mode:      any privileged mode.
 */
	.global	call_setup_checked
	.type	call_setup_checked, %function
call_setup_checked:
	push	{r4-r11, lr}
	ADDRESS_OF	r12, saved_words
	str	sp, [r12]
	ldr	r0, =0x5a5a0000
	ldr	r1, =0x5a5a0001
	ldr	r2, =0x5a5a0002
	ldr	r3, =0x5a5a0003
	ldr	r4, =0x5a5a0004
	ldr	r5, =0x5a5a0005
	ldr	r6, =0x5a5a0006
	ldr	r7, =0x5a5a0007
	ldr	r8, =0x5a5a0008
	ldr	r9, =0x5a5a0009
	ldr	r12, =0x5a5a000c
	bl	hyp_stub_setup
	push	{r0-r9, r12}
	ADDRESS_OF	r4, saved_words
	ldr	r5, [r4]
	add	r6, sp, #44
	mov	r0, #0
	cmp	r5, r6
	orrne	r0, r0, #(1 << 13)
	mov	r8, #0                  @ stack slot
	mov	r10, #1
1:	ldr	r5, [sp, r8, lsl #2]
	cmp	r8, #10
	moveq	r6, #12                 @ the last slot holds r12
	movne	r6, r8
	ldr	r9, =0x5a5a0000
	add	r9, r9, r6
	cmp	r5, r9
	orrne	r0, r0, r10, lsl r6
	add	r8, r8, #1
	cmp	r8, #11
	blo	1b
	ldr	sp, [r4]
	pop	{r4-r11, pc}
	.size	call_setup_checked, . - call_setup_checked

/*
 * test_hvc: HVC #0 with r0 = operation, r1 = argument and the values
 * 0x22222222 * n/2 (n * 0x11111111) in rn for n = 2..12, 0xeeeeeeee in lr.
 *   In:        r0 = operation, r1 = argument, r2 = out (5 words).
 *   Out:       r0 = r0 after the call; out[0..3] = r0-r3 after the call;
 *              out[4] = mask of changed registers: bit n for rn (bit 1: r1
 *              no longer the argument), bit 13 sp, bit 14 lr.
 *   Preserved: r4-r11, sp.
 *   Clobbered: r1-r3, r12, flags.
 *   Mode:      SVC with the stub (or a test table) installed.
 */
	.global	test_hvc
	.type	test_hvc, %function
test_hvc:
	push	{r4-r11, lr}
	ADDRESS_OF	r12, saved_words
	str	sp, [r12]
	str	r2, [r12, #4]
	str	r1, [r12, #8]
	ldr	r2, =0x22222222
	ldr	r3, =0x33333333
	ldr	r4, =0x44444444
	ldr	r5, =0x55555555
	ldr	r6, =0x66666666
	ldr	r7, =0x77777777
	ldr	r8, =0x88888888
	ldr	r9, =0x99999999
	ldr	r10, =0xaaaaaaaa
	ldr	r11, =0xbbbbbbbb
	ldr	r12, =0xcccccccc
	ldr	lr, =0xeeeeeeee
	hvc	#0
	.global	test_hvc_return
test_hvc_return:
	push	{r0-r12, lr}            @ rn at [sp, #4n], lr at [sp, #52]
	ADDRESS_OF	r4, saved_words
	ldr	r5, [r4]
	add	r6, sp, #56
	mov	r7, #0
	cmp	r5, r6
	orrne	r7, r7, #(1 << 13)
	ldr	r5, [sp, #4]
	ldr	r6, [r4, #8]
	cmp	r5, r6
	orrne	r7, r7, #(1 << 1)
	ldr	r9, =0x11111111
	mov	r10, #1
	mov	r8, #2
1:	ldr	r5, [sp, r8, lsl #2]
	mul	r6, r9, r8
	cmp	r5, r6
	orrne	r7, r7, r10, lsl r8
	add	r8, r8, #1
	cmp	r8, #13
	blo	1b
	ldr	r5, [sp, #52]
	ldr	r6, =0xeeeeeeee
	cmp	r5, r6
	orrne	r7, r7, #(1 << 14)
	ldr	r5, [r4, #4]
	ldmia	sp, {r0-r3}
	stmia	r5, {r0-r3}
	str	r7, [r5, #16]
	ldr	sp, [r4]
	pop	{r4-r11, pc}
	.ltorg
	.size	test_hvc, . - test_hvc

/*
 * A second HYP vector table: its hypervisor trap sets HVBAR = r1 and
 * answers ALT_MARKER, so a call shows which table took it.
 */
	.balign	32
	.global	alt_vector_table
alt_vector_table:
	b	.
	b	.
	b	.
	b	.
	b	.
	b	alt_call_handler
	b	.
	b	.

/*
 * alt_call_handler: entered through slot 5 of alt_vector_table only.
 *   In:        r1 = new HYP vector base.
 *   Out:       r0 = ALT_MARKER, back after the caller's HVC.
 *   Preserved: r1-r12, the caller's sp and lr.
 *   Clobbered: r0.
 *   Mode:      HYP.
 */
	.type	alt_call_handler, %function
alt_call_handler:
	cp15_write	r1, HVBAR
	isb_v7
	ldr	r0, =ALT_MARKER
	eret
	.ltorg
	.size	alt_call_handler, . - alt_call_handler

/*
 * probe_arm, probe_thumb: routines run in HYP mode through operation 1,
 * in A32 and in T32 state.
 *   In:        ELR_hyp, SPSR_hyp = the caller of HVC.
 *   Out:       back to the caller of HVC with r0 = CPSR, r1 = ELR_hyp,
 *              r2 = SPSR_hyp, r3 = a mark that only its own instruction set
 *              computes.
 *   Preserved: r4-r12, the caller's sp and lr.
 *   Clobbered: r0-r3, flags.
 *   Mode:      HYP.
 */
	.global	probe_arm
	.type	probe_arm, %function
probe_arm:
	mrs	r0, cpsr
	mrs	r1, elr_hyp
	mrs	r2, spsr
	ldr	r3, =PROBE_ARM_MARK
	eret
	.ltorg
	.size	probe_arm, . - probe_arm

	.thumb
	.thumb_func
probe_thumb:
	mrs	r0, cpsr
	mrs	r1, elr_hyp
	mrs	r2, spsr
	movs	r3, #0x7b
	lsls	r3, r3, #8
	adds	r3, #0x1d               @ 0x7b1d
	eret
	.size	probe_thumb, . - probe_thumb
	.arm

/*
 * thumb_probe_address: probe_thumb's address with bit 0 set.
 *   In:        nothing.
 *   Out:       r0 = the address.
 *   Preserved: r1-r12, sp, lr.
 *   Clobbered: nothing else.
 *   Mode:      any.
 */
	.global	thumb_probe_address
	.type	thumb_probe_address, %function
thumb_probe_address:
	adr	r0, probe_thumb
	orr	r0, r0, #1
	mov	pc, lr
	.size	thumb_probe_address, . - thumb_probe_address

/*
 * probe_read_state: copies the HYP registers into hyp_snapshot.
 *   In:        ELR_hyp, SPSR_hyp = the caller of HVC.
 *   Out:       back to the caller of HVC; hyp_snapshot filled.
 *   Preserved: r2-r12, the caller's sp and lr.
 *   Clobbered: r0, r1.
 *   Mode:      HYP.
 */
	.global	probe_read_state
	.type	probe_read_state, %function
probe_read_state:
	ADDRESS_OF	r0, hyp_snapshot
	cp15_read	r1, HVBAR
	str	r1, [r0, #0]
	cp15_read	r1, HCR
	str	r1, [r0, #4]
	cp15_read	r1, HCPTR
	str	r1, [r0, #8]
	cp15_read	r1, HSTR
	str	r1, [r0, #12]
	cp15_read	r1, HSCTLR
	str	r1, [r0, #16]
	cp15_read	r1, HDCR
	str	r1, [r0, #20]
	cp15_read	r1, VPIDR
	str	r1, [r0, #24]
	cp15_read	r1, VMPIDR
	str	r1, [r0, #28]
	cp15_read	r1, SCTLR
	str	r1, [r0, #32]
	mrs	r1, cpsr
	str	r1, [r0, #36]
	eret
	.size	probe_read_state, . - probe_read_state

	.data
	.balign	4
saved_words:
	.word	0, 0, 0
	.global	hyp_snapshot
hyp_snapshot:
	.space	40
