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
 * The routines receive r9 = MIDR. The dispatcher also uses r2, r3.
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
 * Clobbers r2, r3, r10, r11.
 */
	.section .stretch.0_dispatch, "ax"
	.global	cache_op_dispatch
	.type	cache_op_dispatch, %function
cache_op_dispatch:
	mrc	p15, 0, r9, c0, c0, 0	@ MIDR
	mov	r2, lr
	bl	cache_row_for_midr
	mov	lr, r2
	ldr	r11, [r10, r12]		@ routine, relative to the table
	cmp	r11, #0
	moveq	pc, lr			@ empty entry: nothing to do
	adr	r10, cpu_cache_ops_table
	add	pc, r10, r11

/*
 * cache_row_for_midr: the first row whose (id value ^ MIDR) & mask is 0;
 * the last row matches everything, so the walk needs no other end.
 * In:  r9 = MIDR.
 * Out: r10 = address of the row.
 * Preserved: everything but r3, r11 and the flags.
 */
	.global	cache_row_for_midr
	.type	cache_row_for_midr, %function
cache_row_for_midr:
	adr	r10, cpu_cache_ops_table
1:	ldr	r11, [r10]		@ id value
	eor	r11, r11, r9
	ldr	r3, [r10, #4]		@ id mask
	tst	r11, r3
	addne	r10, r10, #ROW_SIZE
	bne	1b
	mov	pc, lr

/*
 * Rows of {id value, id mask, on, off, flush}; routines are given as offsets
 * from the table's start so that the table needs no relocation; 0 is an
 * empty entry. The first matching row wins, so the order matters: the
 * specific ARM7 rows come before the catch-all ARM7 row, Marvell's 0x69x
 * part before the other Marvell ARMv5TE cores, and the architecture-wide
 * rows after every part-specific one.
 */
#define ROUTINE(name)	(name - cpu_cache_ops_table)
#define NONE		0

	.balign	4
	.global	cpu_cache_ops_table
cpu_cache_ops_table:
	/* Arm cores older than ARM7 */
	.word	0x41000000, 0xff00f000, NONE, NONE, NONE
	/* ARM7 without Thumb, parts 0x700-0x71f */
	.word	0x41007000, 0xfff8fe00, NONE, NONE, NONE
	/* ARM720T */
	.word	0x41807200, 0xffffff00, ROUTINE(mmu_v4_on), ROUTINE(mmu_v4_off), NONE
	/* ARM740T */
	.word	0x41007400, 0xff00ff00, ROUTINE(mpu_v3_on), ROUTINE(mpu_v3_off), ROUTINE(mpu_v3_flush)
	/* ARM940T */
	.word	0x41009400, 0xff00ff00, ROUTINE(mpu_v4_on), ROUTINE(mpu_v4_off), ROUTINE(mpu_v4_flush)
	/* ARM926EJ-S */
	.word	0x41069260, 0xff0ffff0, ROUTINE(mmu_v4_on), ROUTINE(mmu_v4_off), ROUTINE(v5tej_flush)
	/* any other ARM7-family ID */
	.word	0x00007000, 0x0000f000, NONE, NONE, NONE
	/* StrongARM SA-110, SA-1100 */
	.word	0x4401a100, 0xffffffe0, ROUTINE(mmu_v4_on), ROUTINE(mmu_v4_off), ROUTINE(mmu_v4_flush)
	/* StrongARM SA-1110 */
	.word	0x6901b110, 0xfffffff0, ROUTINE(mmu_v4_on), ROUTINE(mmu_v4_off), ROUTINE(mmu_v4_flush)
	/* Marvell variant 0 ARMv5TE, parts 0x690-0x69f */
	.word	0x56056900, 0xffffff00, ROUTINE(mmu_v4_on), ROUTINE(mmu_v4_off), ROUTINE(mmu_v4_flush)
	/* Marvell variant 1 ARMv5TE, parts 0x800-0x8ff */
	.word	0x56158000, 0xfffff000, ROUTINE(mmu_v4_on), ROUTINE(mmu_v4_off), ROUTINE(v5tej_flush)
	/* any other Marvell ARMv5TE */
	.word	0x56050000, 0xff0f0000, ROUTINE(mmu_v4_on), ROUTINE(mmu_v4_off), ROUTINE(v5tej_flush)
	/* Faraday FA526 */
	.word	0x66015261, 0xff01fff1, ROUTINE(mmu_fa526_on), ROUTINE(mmu_v4_off), ROUTINE(fa526_flush)
	/* ARMv4T */
	.word	0x00020000, 0x000f0000, ROUTINE(mmu_v4_on), ROUTINE(mmu_v4_off), ROUTINE(mmu_v4_flush)
	/* ARMv5TE */
	.word	0x00050000, 0x000f0000, ROUTINE(mmu_v4_on), ROUTINE(mmu_v4_off), ROUTINE(mmu_v4_flush)
	/* ARMv5TEJ */
	.word	0x00060000, 0x000f0000, ROUTINE(mmu_v4_on), ROUTINE(mmu_v4_off), ROUTINE(v5tej_flush)
	/* ARMv6, parts 0xb00-0xbff */
	.word	0x0007b000, 0x000ff000, ROUTINE(mmu_v6_on), ROUTINE(mmu_v4_off), ROUTINE(v6_flush)
	/* CPUID scheme: ARMv7 and later */
	.word	0x000f0000, 0x000f0000, ROUTINE(mmu_v7_on), ROUTINE(mmu_v7_off), ROUTINE(v7_flush)
	/* everything else */
	.word	0x00000000, 0x00000000, NONE, NONE, NONE
	.global	cpu_cache_ops_table_end
cpu_cache_ops_table_end:

/* Closes the flush routines: sorts after every .stretch.3_* section. */
	.section .stretch.3~end, "ax"
	.global	clean_caches_range_end
clean_caches_range_end:
