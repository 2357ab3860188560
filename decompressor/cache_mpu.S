/*
 * Cache routines of the protection-unit classes: ARM940T-style (separate
 * instruction and data sides) and ARM740T-style (one unified cache).
 * Region 7 covers the whole 4 GiB, cacheable, bufferable, full access.
 *
 * Entered from cache_op_dispatch with r4 = kernel_dest (bit 0 =
 * caches_off_flag), r9 = MIDR, lr = return. No stack, no memory; r4, r6,
 * r7, r8, sp, the mode, the masks and the SPSR kept.
 */
#include "decompressor/startup.h"
#include "decompressor/cache_defs.h"

#define REGION_4G_ENABLED	0x3f	/* base 0, size 2^(0x1f + 1), enable */
#define REGION_7_BIT		0x80
#define REGION_7_FULL_ACCESS	0xc000

	.arm
	.syntax	unified
	.text

/*
 * mpu_v4_on
 * Clobbers r0.
 */
	.global	mpu_v4_on
	.type	mpu_v4_on, %function
mpu_v4_on:
	mov	r0, #REGION_4G_ENABLED
	mcr	p15, 0, r0, c6, c7, 0	@ region 7, data
	mcr	p15, 0, r0, c6, c7, 1	@ region 7, instruction
	mov	r0, #REGION_7_BIT
	mcr	p15, 0, r0, c2, c0, 0	@ cacheable, data
	mcr	p15, 0, r0, c2, c0, 1	@ cacheable, instruction
	mcr	p15, 0, r0, c3, c0, 0	@ bufferable
	mov	r0, #REGION_7_FULL_ACCESS
	mcr	p15, 0, r0, c5, c0, 1	@ access, instruction
	mcr	p15, 0, r0, c5, c0, 0	@ access, data
	mov	r0, #0
	mcr	p15, 0, r0, c7, c10, 4	@ drain the write buffer
	mcr	p15, 0, r0, c7, c5, 0	@ invalidate the instruction cache
	mcr	p15, 0, r0, c7, c6, 0	@ invalidate the data cache
	mrc	p15, 0, r0, c1, c0, 0
	orr	r0, r0, #(CR_M | CR_C | CR_W | CR_D)
	orr	r0, r0, #CR_I
	mcr	p15, 0, r0, c1, c0, 0
	mov	r0, #0
	mcr	p15, 0, r0, c7, c5, 0	@ invalidate the instruction cache
	mcr	p15, 0, r0, c7, c6, 0	@ invalidate the data cache
	mov	pc, lr
	.size	mpu_v4_on, . - mpu_v4_on

/*
 * mpu_v3_on
 * Clobbers r0.
 */
	.global	mpu_v3_on
	.type	mpu_v3_on, %function
mpu_v3_on:
	mov	r0, #REGION_4G_ENABLED
	mcr	p15, 0, r0, c6, c7, 0	@ region 7
	mov	r0, #REGION_7_BIT
	mcr	p15, 0, r0, c2, c0, 0	@ cacheable
	mcr	p15, 0, r0, c3, c0, 0	@ bufferable
	mov	r0, #REGION_7_FULL_ACCESS
	mcr	p15, 0, r0, c5, c0, 0	@ access
	mov	r0, #0
	mcr	p15, 0, r0, c7, c0, 0	@ invalidate the cache
	mrc	p15, 0, r0, c1, c0, 0
	orr	r0, r0, #(CR_M | CR_C | CR_W)
	mcr	p15, 0, r0, c1, c0, 0
	mov	r0, #0
	mcr	p15, 0, r0, c7, c0, 0	@ invalidate the cache
	mov	pc, lr
	.size	mpu_v3_on, . - mpu_v3_on

/*
 * mpu_v4_off, mpu_v3_off: protection unit, data cache and write buffer
 * off; the instruction cache stays on. The caches are invalidated without
 * a write-back: the caller has cleaned what must reach memory.
 * Clobber r0.
 */
	.section .stretch.2_cache_off, "ax"
	.global	mpu_v4_off
	.type	mpu_v4_off, %function
mpu_v4_off:
	mrc	p15, 0, r0, c1, c0, 0
	bic	r0, r0, #(CR_M | CR_C | CR_W)
	mcr	p15, 0, r0, c1, c0, 0
	mov	r0, #0
	mcr	p15, 0, r0, c7, c10, 4	@ drain the write buffer
	mcr	p15, 0, r0, c7, c6, 0	@ invalidate the data cache
	mcr	p15, 0, r0, c7, c5, 0	@ invalidate the instruction cache
	mov	pc, lr
	.size	mpu_v4_off, . - mpu_v4_off

	.global	mpu_v3_off
	.type	mpu_v3_off, %function
mpu_v3_off:
	mrc	p15, 0, r0, c1, c0, 0
	bic	r0, r0, #(CR_M | CR_C | CR_W)
	mcr	p15, 0, r0, c1, c0, 0
	mov	r0, #0
	mcr	p15, 0, r0, c7, c0, 0	@ invalidate the cache
	mov	pc, lr
	.size	mpu_v3_off, . - mpu_v3_off

/*
 * mpu_v4_flush: clean and invalidate every data-cache entry by index
 * (segments 7-0, entries 63-0: 512 operations) before the instruction
 * cache is invalidated.
 * Clobbers r0-r2; nothing with caches_off_flag set.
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
	mcr	p15, 0, r2, c7, c14, 2	@ clean and invalidate by index
	subs	r0, r0, #(1 << 26)
	bcs	2b
	subs	r1, r1, #(1 << 5)
	bcs	1b
	mov	r0, #0
	mcr	p15, 0, r0, c7, c5, 0	@ invalidate the instruction cache
	mcr	p15, 0, r0, c7, c10, 4	@ drain the write buffer
	mov	pc, lr
	.size	mpu_v4_flush, . - mpu_v4_flush

/*
 * mpu_v3_flush: the unified cache holds no dirty data worth a pass of its
 * own; it is invalidated.
 * Clobbers r0; nothing with caches_off_flag set.
 */
	.global	mpu_v3_flush
	.type	mpu_v3_flush, %function
mpu_v3_flush:
	tst	r4, #CACHES_OFF_FLAG
	movne	pc, lr
	mov	r0, #0
	mcr	p15, 0, r0, c7, c0, 0	@ invalidate the cache
	mov	pc, lr
	.size	mpu_v3_flush, . - mpu_v3_flush
