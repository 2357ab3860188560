/*
 * Cache and MMU routines of the Faraday FA526 row. Its off routine is
 * mmu_v4_off.
 *
 * Entered from cache_op_dispatch with r4 = kernel_dest (bit 0 =
 * caches_off_flag), r9 = MIDR, lr = return. No stack, no memory but
 * section_map; r4, r6, r7, r8, sp, the mode, the masks and the SPSR kept.
 */
#include "decompressor/startup.h"
#include "decompressor/cache_defs.h"

	.arm
	.syntax	unified
	.text

/*
 * mmu_fa526_on: flat map, caches and TLBs invalidated, then MMU, caches
 * and write buffer on.
 * Clobbers r0-r3, r5, r10-r12.
 */
	.global	mmu_fa526_on
	.type	mmu_fa526_on, %function
mmu_fa526_on:
	mov	r12, lr
	mov	r1, #SECTION_ATTRS_V4
	bl	build_section_map	@ r0 = table
	mov	r1, #0
	mcr	p15, 0, r1, c7, c7, 0	@ invalidate both caches
	mcr	p15, 0, r1, c7, c10, 4	@ drain the write buffer
	mcr	p15, 0, r1, c8, c7, 0	@ invalidate the TLBs
	mrc	p15, 0, r1, c1, c0, 0
	orr	r1, r1, #CR_I
	bl	load_tables_and_enable
	mov	r1, #0
	mcr	p15, 0, r1, c8, c7, 0	@ invalidate the TLBs
	mov	pc, r12
	.size	mmu_fa526_on, . - mmu_fa526_on

/*
 * fa526_flush: whole-cache clean and invalidate.
 * Clobbers r2; nothing with caches_off_flag set.
 */
	.section .stretch.3_cache_flush, "ax"
	.global	fa526_flush
	.type	fa526_flush, %function
fa526_flush:
	tst	r4, #CACHES_OFF_FLAG
	movne	pc, lr
	mov	r2, #0
	mcr	p15, 0, r2, c7, c14, 0	@ clean and invalidate the data cache
	mcr	p15, 0, r2, c7, c5, 0	@ invalidate the instruction cache
	mcr	p15, 0, r2, c7, c10, 4	@ drain the write buffer
	mov	pc, lr
	.size	fa526_flush, . - fa526_flush
