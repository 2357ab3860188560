/*
 * The three cache operations and their dispatch on the processor's main ID
 * register. Each operation finds the first row of cpu_cache_ops_table that
 * matches MIDR and tail-calls that row's routine; an empty entry returns.
 *
 * Common register contract of enable_caches, disable_caches and
 * clean_caches_range:
 *   In:  r4 = kernel_dest (bit 0 = caches_off_flag);
 *        clean_caches_range also r0 = start, r1 = end.
 *   Preserved: r4, r7, r8, sp, the mode, the masks and the SPSR;
 *        disable_caches and clean_caches_range also r6.
 *   Clobbered: every other register. No stack or data memory is used.
 * Layout: the clean that follows the self-copy runs in the old image, so
 * the dispatcher, the table and every flush routine (.stretch.0 to
 * .stretch.3) must end within 0x800 bytes of fixup_and_decode: the label
 * clean_caches_range_end closes them, and image.ld checks the bound.
 * The routines receive r9 = MIDR. The dispatcher also uses r2.
 */
#include "decompressor/startup.h"

#define ROW_ON		8
#define ROW_OFF		12
#define ROW_FLUSH	16
#define ROW_SIZE	20

	.arm
	.syntax	unified

	.text
	.global	enable_caches
	.type	enable_caches, %function
enable_caches:
	mov	r12, #ROW_ON
	b	cache_op_dispatch

	.section .stretch.2_cache_off, "ax"
	.global	disable_caches
	.type	disable_caches, %function
disable_caches:
	mov	r12, #ROW_OFF
	b	cache_op_dispatch

	.section .stretch.3_cache_flush, "ax"
	.global	clean_caches_range
	.type	clean_caches_range, %function
clean_caches_range:
	mov	r12, #ROW_FLUSH
	b	cache_op_dispatch

/*
 * cache_op_dispatch
 * In:  r12 = offset of the routine field in a row; r0, r1, r4 passed on.
 * Out: r9 = MIDR for the routine.
 * Clobbers r10, r11, r12.
 */
	.section .stretch.0_dispatch, "ax"
	.global	cache_op_dispatch
	.type	cache_op_dispatch, %function
cache_op_dispatch:
	mrc	p15, 0, r9, c0, c0, 0	@ MIDR
	adr	r10, cpu_cache_ops_table
1:	ldr	r11, [r10]		@ id value
	eor	r11, r11, r9
	ldr	r2, [r10, #4]		@ id mask
	tst	r11, r2
	addne	r10, r10, #ROW_SIZE
	bne	1b
	ldr	r11, [r10, r12]		@ routine, relative to the table
	cmp	r11, #0
	moveq	pc, lr			@ empty entry: nothing to do
	adr	r10, cpu_cache_ops_table
	add	pc, r10, r11

/*
 * Rows of {id value, id mask, on, off, flush}; routines are given as offsets
 * from the table's start so that the table needs no relocation. The last
 * row matches every processor.
 */
	.balign	4
	.global	cpu_cache_ops_table
cpu_cache_ops_table:
	.word	0x00000000, 0x00000000, 0, 0, 0

/* Closes the flush routines: sorts after every .stretch.3_* section. */
	.section .stretch.3~end, "ax"
	.global	clean_caches_range_end
clean_caches_range_end:
