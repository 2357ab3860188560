/*
 * Cache and MMU routines of the ARMv6 row (parts 0xb00-0xbff that report
 * architecture 7, e.g. ARM1136). Its off routine is mmu_v4_off.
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
 * mmu_v6_on: alignment checking off and unaligned access support on,
 * then everything mmu_v4_on does.
 * Clobbers r0-r3, r5, r10-r12.
 */
	.global	mmu_v6_on
	.type	mmu_v6_on, %function
mmu_v6_on:
	mrc	p15, 0, r0, c1, c0, 0
	bic	r0, r0, #CR_A
	orr	r0, r0, #CR_U
	mcr	p15, 0, r0, c1, c0, 0
	b	mmu_v4_on
	.size	mmu_v6_on, . - mmu_v6_on

/*
 * v6_flush: whole-cache clean and invalidate. With caches_off_flag set
 * only the instruction-cache invalidation and the drain run.
 * Clobbers r2.
 */
	.section .stretch.3_cache_flush, "ax"
	.global	v6_flush
	.type	v6_flush, %function
v6_flush:
	mov	r2, #0
	tst	r4, #CACHES_OFF_FLAG
	mcreq	p15, 0, r2, c7, c14, 0	@ clean and invalidate the data cache
	mcr	p15, 0, r2, c7, c5, 0	@ invalidate the instruction cache
	mcreq	p15, 0, r2, c7, c15, 0	@ clean and invalidate the unified cache
	mcr	p15, 0, r2, c7, c10, 4	@ drain the write buffer
	mov	pc, lr
	.size	v6_flush, . - v6_flush
