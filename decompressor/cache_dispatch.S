/*
 * The three cache operations and their dispatch on the processor's main ID
 * register. Each operation finds the first row of cpu_cache_ops_table that
 * matches MIDR and tail-calls that row's routine; an empty entry returns.
 *
 * The contract of enable_caches, disable_caches, clean_caches_range and of
 * every cache routine a row names (the "cache routine" contract the
 * routines refer to):
 *   In:        r4 = kernel_dest (bit 0 = caches_off_flag);
 *              clean_caches_range and the flush routines also r0 = start,
 *              r1 = end; the routines also r9 = MIDR and lr = return.
 *   Out:       nothing.
 *   Preserved: r4, r7, r8, sp, the mode, the masks and the SPSR;
 *              disable_caches, clean_caches_range and the off and flush
 *              routines also r6.
 *   Clobbered: every other register (each routine lists its own; the
 *              dispatcher adds r2, r3, r9-r12). No stack and no memory but
 *              section_map is used.
 *   Mode:      any privileged mode (SVC on the boot-loader path, the
 *              firmware's on UEFI re-entry), acting on the PL1 registers;
 *              enable_caches and the on routines with the MMU and the data
 *              cache off.
 * Layout: the clean that follows the self-copy runs in the old image, so
 * the dispatcher, the table and every flush routine (.stretch.0 to
 * .stretch.3) must end within the relocation margin less 256 bytes of
 * fixup_and_decode: the label clean_caches_range_end closes them, and
 * image.ld.S checks the bound.
 */
#include "common/arm_registers.h"
#include "decompressor/cache_rows.h"
#include "decompressor/startup.h"

	.arm
	.syntax	unified

/*
 * enable_caches, disable_caches, clean_caches_range: the operations.
 * In:        cache routine.
 * Out:       nothing.
 * Preserved: cache routine.
 * Clobbered: cache routine.
 * Mode:      cache routine.
 */
	.text
	.global	enable_caches
	.type	enable_caches, %function
enable_caches:
	mov	r12, #CPU_CACHE_ROW_ON
	b	cache_op_dispatch
	.size	enable_caches, . - enable_caches

	.section .stretch.2_cache_off, "ax"
	.global	disable_caches
	.type	disable_caches, %function
disable_caches:
	mov	r12, #CPU_CACHE_ROW_OFF
	b	cache_op_dispatch
	.size	disable_caches, . - disable_caches

	.section .stretch.3_cache_flush, "ax"
	.global	clean_caches_range
	.type	clean_caches_range, %function
clean_caches_range:
	mov	r12, #CPU_CACHE_ROW_FLUSH
	b	cache_op_dispatch
	.size	clean_caches_range, . - clean_caches_range

/*
 * cache_op_dispatch: runs the routine of the running core's row.
 * In:        r12 = offset of the routine field in a row; r0, r1, r4 as
 *            the operation got them.
 * Out:       r9 = MIDR for the routine.
 * Preserved: r0, r1, r4-r8, sp, lr (the routine returns to the caller).
 * Clobbered: r2, r3, r10, r11, flags.
 * Mode:      cache routine.
 */
	.section .stretch.0_dispatch, "ax"
	.global	cache_op_dispatch
	.type	cache_op_dispatch, %function
cache_op_dispatch:
	cp15_read r9, MIDR
	mov	r2, lr
	bl	cache_row_for_midr
	mov	lr, r2
	ldr	r11, [r10, r12]		@ routine, relative to the table
	cmp	r11, #0
	moveq	pc, lr			@ empty entry: nothing to do
	adr	r10, cpu_cache_ops_table
	add	pc, r10, r11
	.size	cache_op_dispatch, . - cache_op_dispatch

/*
 * cache_row_for_midr: the first row whose (id value ^ MIDR) & mask is 0;
 * the last row matches everything, so the walk needs no other end.
 * In:        r9 = MIDR.
 * Out:       r10 = address of the row.
 * Preserved: every register but those clobbered.
 * Clobbered: r3, r11, flags.
 * Mode:      any.
 */
	.global	cache_row_for_midr
	.type	cache_row_for_midr, %function
cache_row_for_midr:
	adr	r10, cpu_cache_ops_table
1:	ldr	r11, [r10]		@ id value
	eor	r11, r11, r9
	ldr	r3, [r10, #4]		@ id mask
	tst	r11, r3
	addne	r10, r10, #CPU_CACHE_ROW_SIZE
	bne	1b
	mov	pc, lr
	.size	cache_row_for_midr, . - cache_row_for_midr

/*
 * The rows of decompressor/cache_rows.h. Routines are given as offsets
 * from the table's start so that the table needs no relocation; an empty
 * entry is offset 0.
 */
#define NONE	cpu_cache_ops_table
#define CPU_CACHE_ROW(name, id, mask, on, off, flush) \
	.word	id, mask, on - cpu_cache_ops_table, off - cpu_cache_ops_table, \
		flush - cpu_cache_ops_table;

	.balign	4
	.global	cpu_cache_ops_table
	.type	cpu_cache_ops_table, %object
cpu_cache_ops_table:
	CPU_CACHE_ROWS
	.size	cpu_cache_ops_table, . - cpu_cache_ops_table
	.global	cpu_cache_ops_table_end
cpu_cache_ops_table_end:

/* Closes the flush routines: sorts after every .stretch.3_* section. */
	.section .stretch.3~end, "ax"
	.global	clean_caches_range_end
clean_caches_range_end:
