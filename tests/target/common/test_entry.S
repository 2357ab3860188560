/*
 * Entry of a bare-metal target test program: loaded by QEMU's -kernel at
 * any address and entered like a kernel. Sets up a stack inside the file,
 * runs test_main and ends QEMU with its result as the exit code.
 */
#include "tests/common/semihosting.h"

	.syntax	unified
	.arm
	.section	.text.entry, "ax", %progbits

/*
 * test_entry: entered like a kernel.
 *   In:        r0-r2 as the loader set them.
 *   Out:       never returns: ends QEMU with test_main's result.
 *   Preserved: nothing.
 *   Clobbered: every register; sp = the stack inside the file.
 *   Mode:      any privileged mode.
 */
	.global	test_entry
	.type	test_entry, %function
test_entry:
	adr	r12, entry_registers
	stmia	r12, {r0-r2}
	mrs	r3, cpsr
	str	r3, [r12, #12]
	ldr	r0, stack_top_offset
	adr	r1, stack_top_offset
	add	sp, r0, r1
	bl	test_main
	bl	test_exit
1:	b	1b
	.size	test_entry, . - test_entry

stack_top_offset:
	.word	test_stack_top - stack_top_offset

/* r0, r1, r2 and the CPSR at entry. */
	.global	entry_registers
entry_registers:
	.word	0, 0, 0, 0

/*
 * test_exit: SYS_EXIT_EXTENDED with ADP_Stopped_ApplicationExit.
 *   In:        r0 = exit code.
 *   Out:       never returns.
 *   Preserved: nothing.
 *   Clobbered: r0, r1, sp.
 *   Mode:      any privileged mode.
 */
	.global	test_exit
	.type	test_exit, %function
test_exit:
	semihosting_exit
	.ltorg
	.size	test_exit, . - test_exit

/* semihost_call: one semihosting request (contract in the header). */
	semihost_call_routine

	.section	.test_stack, "aw", %progbits
	.balign	16
	.space	8192
	.global	test_stack_top
test_stack_top:
