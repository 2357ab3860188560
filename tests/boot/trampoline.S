/*
 * Boot trampoline for QEMU placements that -kernel cannot make: started by
 * `-device loader,addr=T,cpu-num=0`, it sets r0-r2 and jumps to the entry
 * address, optionally from user mode. Linked at 0 and position-independent;
 * tests/boot/boot_run.py patches the parameter words below (offsets fixed).
 *
 * With TRAMP_ALIGN set it turns alignment checking on before the jump.
 * With TRAMP_CATCH set it also installs its own vector table at VBAR
 * (cores with the Security Extensions): an exception the code under test
 * did not expect ends QEMU through semihosting with a message instead of
 * hanging, and the SVC slot answers the Angel request "enter SVC mode"
 * (r0 = 0x17, SVC 0x123456) exactly once for an image entered in user mode.
 */

#include "common/arm_registers.h"
#include "decompressor/startup.h"
#include "tests/common/semihosting.h"

	.syntax	unified
	.arm
	.text

	.equ	TRAMP_USER, 1           @ enter in user mode (needs TRAMP_CATCH)
	.equ	TRAMP_CATCH, 2          @ install the vector table at VBAR
	.equ	TRAMP_ALIGN, 4          @ alignment checking on (SCTLR.A)
	.equ	EXIT_BAD_ANGEL, 100     @ semihosting exit codes the runner knows
	.equ	EXIT_EXCEPTION, 101

	.global	tramp_header
	.type	tramp_header, %object
tramp_header:
	b	tramp_start             @ 0x00
	.ascii	"TRMP"                  @ 0x04
tramp_r0:	.word	0             @ 0x08
tramp_r1:	.word	0             @ 0x0c
tramp_r2:	.word	0             @ 0x10
tramp_entry:	.word	0             @ 0x14
tramp_flags:	.word	0             @ 0x18
angel_count:	.word	0             @ 0x1c: requests answered so far
	.size	tramp_header, . - tramp_header

	.balign	32
	.type	tramp_vectors, %function
tramp_vectors:
	b	on_reset
	b	on_undef
	b	on_svc
	b	on_prefetch_abort
	b	on_data_abort
	b	on_hyp_trap
	b	on_irq
	b	on_fiq
	.size	tramp_vectors, . - tramp_vectors

/*
 * tramp_start: sets up what tramp_flags asks for and jumps to tramp_entry.
 *   In:        the parameter words at 0x08-0x18.
 *   Out:       r0-r2 = tramp_r0-tramp_r2 at tramp_entry; does not return.
 *   Preserved: nothing.
 *   Clobbered: r0-r4; sp with TRAMP_CATCH.
 *   Mode:      the reset state (SVC, or HYP with virtualization=on), MMU
 *              off; user mode at tramp_entry with TRAMP_USER.
 */
	.type	tramp_start, %function
tramp_start:
	ldr	r3, tramp_flags
	tst	r3, #TRAMP_CATCH
	beq	1f
	adr	r4, tramp_vectors
	cp15_write	r4, VBAR
	cp15_read	r4, SCTLR
	bic	r4, r4, #SCTLR_V        @ use VBAR, not 0xffff0000
	cp15_write	r4, SCTLR
	mov	r4, #0
	isb_cp15	r4
	adr	sp, svc_stack_top       @ banked SVC stack for the handler
/*
 * Unaligned accesses fault from here on, as on hardware whose memory
 * is Device or strongly-ordered while the MMU is off.
 */
1:	tst	r3, #TRAMP_ALIGN
	cp15_read	r4, SCTLR, ne
	orrne	r4, r4, #SCTLR_A
	cp15_write	r4, SCTLR, ne
	tst	r3, #TRAMP_USER
	movne	r4, #(PSR_MODE_USR | PSR_I | PSR_F)
	msrne	cpsr_c, r4
	ldr	r0, tramp_r0
	ldr	r1, tramp_r1
	ldr	r2, tramp_r2
	ldr	pc, tramp_entry
	.size	tramp_start, . - tramp_start

/*
 * on_svc: answers one Angel "enter SVC mode" request from A32 code by
 * returning to the caller in SVC mode; anything else fails the test
 * (through fail_exit, with EXIT_BAD_ANGEL).
 *   In:        r0 = request, lr = return address, SPSR = caller's CPSR,
 *              sp = the trampoline's SVC stack.
 *   Out:       back at lr in SVC mode.
 *   Preserved: r0-r12 and the caller's sp.
 *   Clobbered: nothing the caller sees; the caller's SPSR is dropped.
 *   Mode:      SVC, as the exception enters it.
 */
	.type	on_svc, %function
on_svc:
	stmfd	sp!, {r4, r5}
	mrs	r4, spsr
	tst	r4, #0x20               @ Thumb caller: not the request we answer
	bne	bad_angel
	ldr	r4, [lr, #-4]
	bic	r4, r4, #0xff000000
	ldr	r5, =ANGEL_SWI
	cmp	r4, r5
	bne	bad_angel
	cmp	r0, #ANGEL_ENTER_SVC
	bne	bad_angel
	ldr	r4, angel_count
	cmp	r4, #0
	bne	bad_angel
	mov	r4, #1
	str	r4, angel_count
	ldmfd	sp!, {r4, r5}
	mov	pc, lr

bad_angel:
	mov	r5, lr
	adrl	r1, msg_bad_angel
	mov	r4, #EXIT_BAD_ANGEL
	b	fail_exit
	.size	on_svc, . - on_svc

/*
 * on_reset ... on_fiq, exception_exit: an exception the code under test
 * did not expect; its message and return address, then EXIT_EXCEPTION.
 *   In:        lr = the exception's return address.
 *   Out:       does not return (fail_exit).
 *   Preserved: nothing.
 *   Clobbered: r0-r5.
 *   Mode:      the exception's.
 */
	.macro	unexpected name, message
	.type	\name, %function
\name:
	adrl	r1, \message
	b	exception_exit
	.size	\name, . - \name
	.endm
	unexpected	on_reset, msg_reset
	unexpected	on_undef, msg_undef
	unexpected	on_prefetch_abort, msg_pabort
	unexpected	on_data_abort, msg_dabort
	unexpected	on_hyp_trap, msg_hyp
	unexpected	on_irq, msg_irq
	unexpected	on_fiq, msg_fiq

	.type	exception_exit, %function
exception_exit:
	mov	r5, lr
	mov	r4, #EXIT_EXCEPTION
	.size	exception_exit, . - exception_exit

/*
 * fail_exit: prints r1's message and "lr=0x..." for r5, exits QEMU with r4.
 *   In:        r1 = message, r4 = exit code, r5 = the value printed.
 *   Out:       does not return (semihosting exit).
 *   Preserved: nothing.
 *   Clobbered: r0-r3, r5, the trampoline's hex_buffer and exit_block.
 *   Mode:      any but user (semihosting answers in all the others).
 */
	.type	fail_exit, %function
fail_exit:
	mov	r0, #SEMIHOSTING_SYS_WRITE0
	svc	SEMIHOSTING_SVC
	adrl	r1, hex_buffer + 14
	mov	r2, #8
1:	and	r3, r5, #15
	cmp	r3, #10
	addlo	r3, r3, #'0'
	addhs	r3, r3, #('a' - 10)
	strb	r3, [r1, #-1]!
	mov	r5, r5, lsr #4
	subs	r2, r2, #1
	bne	1b
	sub	r1, r1, #6
	mov	r0, #SEMIHOSTING_SYS_WRITE0
	svc	SEMIHOSTING_SVC
	adrl	r1, exit_block
	str	r4, [r1, #4]
	mov	r0, #SEMIHOSTING_SYS_EXIT_EXTENDED
	svc	SEMIHOSTING_SVC
2:	b	2b
	.size	fail_exit, . - fail_exit

	.ltorg
msg_bad_angel:	.asciz	"trampoline: unexpected SVC (not one Angel request 0x17 with SVC 0x123456)"
msg_reset:	.asciz	"trampoline: unexpected reset exception"
msg_undef:	.asciz	"trampoline: unexpected undefined-instruction exception"
msg_pabort:	.asciz	"trampoline: unexpected prefetch abort"
msg_dabort:	.asciz	"trampoline: unexpected data abort"
msg_hyp:	.asciz	"trampoline: unexpected exception at vector 0x14"
msg_irq:	.asciz	"trampoline: unexpected IRQ"
msg_fiq:	.asciz	"trampoline: unexpected FIQ"
hex_buffer:	.ascii	" lr=0x00000000\n\0"
	.balign	4
exit_block:	.word	SEMIHOSTING_ADP_STOPPED_APPLICATION_EXIT, 0    @ reason, code

	.balign	8
	.space	64
svc_stack_top:
