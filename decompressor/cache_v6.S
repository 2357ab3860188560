/*
 * Cache and MMU routines of the ARMv6 row (parts 0xb00-0xbff that report
 * architecture 7, e.g. ARM1136). Its off routine is mmu_v4_off. Every
 * routine here keeps the cache routine contract of cache_dispatch.S.
 */
#include "common/arm_registers.h"
#include "decompressor/cache_defs.h"
#include "decompressor/startup.h"

	.arm
	.syntax	unified
	.text

/*
 * mmu_v6_on: alignment checking off and unaligned access support on,
 * then everything mmu_v4_on does.
 * In:        cache routine.
 * Out:       nothing.
 * Preserved: cache routine.
 * Clobbered: r0-r3, r5, r10-r12, flags.
 * Mode:      cache routine.
 */
	.global	mmu_v6_on
	.type	mmu_v6_on, %function
mmu_v6_on:
	cp15_read r0, SCTLR
	bic	r0, r0, #SCTLR_A
	orr	r0, r0, #SCTLR_U
	cp15_write r0, SCTLR
	b	mmu_v4_on
	.size	mmu_v6_on, . - mmu_v6_on

/*
 * v6_flush: whole-cache clean and invalidate. With caches_off_flag set
 * only the instruction-cache invalidation and the drain run.
 * In:        cache routine.
 * Out:       nothing.
 * Preserved: cache routine.
 * Clobbered: r2, flags.
 * Mode:      cache routine.
 */
	.section .stretch.3_cache_flush, "ax"
	.global	v6_flush
	.type	v6_flush, %function
v6_flush:
	mov	r2, #0
	tst	r4, #CACHES_OFF_FLAG
	cp15_write r2, DCACHE_CLEAN_INVALIDATE, eq
	cp15_write r2, ICIALLU
	cp15_write r2, UCACHE_CLEAN_INVALIDATE, eq
	dsb_cp15 r2
	mov	pc, lr
	.size	v6_flush, . - v6_flush
