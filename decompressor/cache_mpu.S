/*
 * Cache routines of the protection-unit classes: ARM940T-style (separate
 * instruction and data sides) and ARM740T-style (one unified cache).
 * Region 7 covers the whole 4 GiB, cacheable, bufferable, full access.
 * Every routine here keeps the cache routine contract of cache_dispatch.S
 * and uses no memory at all.
 */
#include "common/arm_registers.h"
#include "decompressor/startup.h"

	.arm
	.syntax	unified
	.text

/*
 * mpu_v4_on: region 7 over 4 GiB on both sides, then the unit, the caches
 * and the write buffer on.
 * In:        cache routine.
 * Out:       nothing.
 * Preserved: cache routine.
 * Clobbered: r0.
 * Mode:      cache routine.
 */
	.global	mpu_v4_on
	.type	mpu_v4_on, %function
mpu_v4_on:
	mov	r0, #PU_REGION_4G_ENABLED
	cp15_write r0, PU_REGION7_DATA
	cp15_write r0, PU_REGION7_INSN
	mov	r0, #PU_REGION7_BIT
	cp15_write r0, PU_CACHEABLE_DATA
	cp15_write r0, PU_CACHEABLE_INSN
	cp15_write r0, PU_BUFFERABLE
	mov	r0, #PU_REGION7_FULL_ACCESS
	cp15_write r0, PU_ACCESS_INSN
	cp15_write r0, PU_ACCESS_DATA
	mov	r0, #0
	dsb_cp15 r0
	cp15_write r0, ICIALLU
	cp15_write r0, DCACHE_INVALIDATE
	cp15_read r0, SCTLR
	orr	r0, r0, #(SCTLR_M | SCTLR_C | SCTLR_W | SCTLR_CP15BEN)
	orr	r0, r0, #SCTLR_I
	cp15_write r0, SCTLR
	mov	r0, #0
	cp15_write r0, ICIALLU
	cp15_write r0, DCACHE_INVALIDATE
	mov	pc, lr
	.size	mpu_v4_on, . - mpu_v4_on

/*
 * mpu_v3_on: region 7 over 4 GiB, then the unit, the cache and the write
 * buffer on.
 * In:        cache routine.
 * Out:       nothing.
 * Preserved: cache routine.
 * Clobbered: r0.
 * Mode:      cache routine.
 */
	.global	mpu_v3_on
	.type	mpu_v3_on, %function
mpu_v3_on:
	mov	r0, #PU_REGION_4G_ENABLED
	cp15_write r0, PU_REGION7_DATA
	mov	r0, #PU_REGION7_BIT
	cp15_write r0, PU_CACHEABLE_DATA
	cp15_write r0, PU_BUFFERABLE
	mov	r0, #PU_REGION7_FULL_ACCESS
	cp15_write r0, PU_ACCESS_DATA
	mov	r0, #0
	cp15_write r0, ARM740T_CACHE_INVALIDATE
	cp15_read r0, SCTLR
	orr	r0, r0, #(SCTLR_M | SCTLR_C | SCTLR_W)
	cp15_write r0, SCTLR
	mov	r0, #0
	cp15_write r0, ARM740T_CACHE_INVALIDATE
	mov	pc, lr
	.size	mpu_v3_on, . - mpu_v3_on

/*
 * mpu_v4_off, mpu_v3_off: protection unit, data cache and write buffer
 * off; the instruction cache stays on. The caches are invalidated without
 * a write-back: the caller has cleaned what must reach memory.
 * In:        cache routine.
 * Out:       nothing.
 * Preserved: cache routine.
 * Clobbered: r0.
 * Mode:      cache routine.
 */
	.section .stretch.2_cache_off, "ax"
	.global	mpu_v4_off
	.type	mpu_v4_off, %function
mpu_v4_off:
	cp15_read r0, SCTLR
	bic	r0, r0, #(SCTLR_M | SCTLR_C | SCTLR_W)
	cp15_write r0, SCTLR
	mov	r0, #0
	dsb_cp15 r0
	cp15_write r0, DCACHE_INVALIDATE
	cp15_write r0, ICIALLU
	mov	pc, lr
	.size	mpu_v4_off, . - mpu_v4_off

	.global	mpu_v3_off
	.type	mpu_v3_off, %function
mpu_v3_off:
	cp15_read r0, SCTLR
	bic	r0, r0, #(SCTLR_M | SCTLR_C | SCTLR_W)
	cp15_write r0, SCTLR
	mov	r0, #0
	cp15_write r0, ARM740T_CACHE_INVALIDATE
	mov	pc, lr
	.size	mpu_v3_off, . - mpu_v3_off

/*
 * mpu_v4_flush: clean and invalidate every data-cache entry by index
 * (segments 7-0, entries 63-0: 512 operations) before the instruction
 * cache is invalidated; nothing with caches_off_flag set.
 * In:        cache routine.
 * Out:       nothing.
 * Preserved: cache routine.
 * Clobbered: r0-r2, flags.
 * Mode:      cache routine.
 */
	.section .stretch.3_cache_flush, "ax"
	.global	mpu_v4_flush
	.type	mpu_v4_flush, %function
mpu_v4_flush:
	tst	r4, #CACHES_OFF_FLAG
	movne	pc, lr
	mov	r1, #(7 << 5)		@ segment
1:	mov	r0, #(63 << 26)		@ entry
2:	orr	r2, r0, r1
	cp15_write r2, DCACHE_CLEAN_INVALIDATE_INDEX
	subs	r0, r0, #(1 << 26)
	bcs	2b
	subs	r1, r1, #(1 << 5)
	bcs	1b
	mov	r0, #0
	cp15_write r0, ICIALLU
	dsb_cp15 r0
	mov	pc, lr
	.size	mpu_v4_flush, . - mpu_v4_flush

/*
 * mpu_v3_flush: the unified cache holds no dirty data worth a pass of its
 * own; it is invalidated. Nothing with caches_off_flag set.
 * In:        cache routine.
 * Out:       nothing.
 * Preserved: cache routine.
 * Clobbered: r0, flags.
 * Mode:      cache routine.
 */
	.global	mpu_v3_flush
	.type	mpu_v3_flush, %function
mpu_v3_flush:
	tst	r4, #CACHES_OFF_FLAG
	movne	pc, lr
	mov	r0, #0
	cp15_write r0, ARM740T_CACHE_INVALIDATE
	mov	pc, lr
	.size	mpu_v3_flush, . - mpu_v3_flush
