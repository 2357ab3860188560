/*
 * Exception entries for install_fault_report: each passes the kind and the
 * address of the instruction that caused it to report_fault on a stack of
 * its own, and never returns.
 *   In:        lr = the exception's return address.
 *   Out:       never returns: report_fault ends the test.
 *   Preserved: nothing.
 *   Clobbered: r0-r3, sp, and what report_fault uses.
 *   Mode:      the exception's (undefined, abort, or any other).
 */
	.syntax	unified
	.arm
	.text

	.global	fault_entry_undefined, fault_entry_prefetch, fault_entry_data, fault_entry_other
	.type	fault_entry_undefined, %function
fault_entry_undefined:
	mov	r0, #1
	sub	r1, lr, #4
	b	fault_common
	.size	fault_entry_undefined, . - fault_entry_undefined
	.type	fault_entry_prefetch, %function
fault_entry_prefetch:
	mov	r0, #2
	sub	r1, lr, #4
	b	fault_common
	.size	fault_entry_prefetch, . - fault_entry_prefetch
	.type	fault_entry_data, %function
fault_entry_data:
	mov	r0, #3
	sub	r1, lr, #8
	b	fault_common
	.size	fault_entry_data, . - fault_entry_data
	.type	fault_entry_other, %function
fault_entry_other:
	mov	r0, #4
	mov	r1, lr
	.size	fault_entry_other, . - fault_entry_other
/* fault_common: r0 = kind, r1 = address; as the entries above. */
	.type	fault_common, %function
fault_common:
	ldr	r2, fault_stack_offset
	adr	r3, fault_stack_offset
	add	sp, r2, r3
	b	report_fault
	.size	fault_common, . - fault_common

fault_stack_offset:
	.word	fault_stack_top - fault_stack_offset

	.section	.test_stack, "aw", %progbits
	.balign	16
	.space	1024
fault_stack_top:
