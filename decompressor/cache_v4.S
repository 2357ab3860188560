/*
 * Cache and MMU routines of the ARMv4 and ARMv5 MMU classes (ARM720T,
 * ARM926EJ-S, StrongARM, Marvell, and every ARMv4T, ARMv5TE, ARMv5TEJ
 * core). mmu_v4_off also serves the FA526 and ARMv6 rows.
 *
 * All are entered from cache_op_dispatch with r4 = kernel_dest (bit 0 =
 * caches_off_flag), r9 = MIDR, lr = return. None uses the stack or any
 * memory but section_map; none touches r4, r6, r7, r8, sp, the mode, the
 * masks or the SPSR.
 */
#include "decompressor/startup.h"
#include "decompressor/cache_defs.h"

	.arm
	.syntax	unified
	.text

/*
 * mmu_v4_on: flat map with write-back RAM, then MMU, caches and write
 * buffer on. mmu_v6_on continues here.
 * Clobbers r0-r3, r5, r10-r12.
 */
	.global	mmu_v4_on
	.type	mmu_v4_on, %function
mmu_v4_on:
	mov	r12, lr
	mov	r1, #SECTION_ATTRS_V4
	bl	build_section_map	@ r0 = table
	mov	r1, #0
	mcr	p15, 0, r1, c7, c10, 4	@ drain the write buffer
	mcr	p15, 0, r1, c8, c7, 0	@ invalidate the TLBs
	mrc	p15, 0, r1, c1, c0, 0
	orr	r1, r1, #(CR_P | CR_D)
	orr	r1, r1, #(CR_I | CR_RR)
	bl	load_tables_and_enable
	mov	r1, #0
	mcr	p15, 0, r1, c8, c7, 0	@ invalidate the TLBs
	mov	pc, r12
	.size	mmu_v4_on, . - mmu_v4_on

/*
 * mmu_v4_off: MMU, data cache and write buffer off; the instruction cache
 * stays on. Both caches are invalidated without a write-back: the caller
 * has cleaned what must reach memory.
 * Clobbers r0.
 */
	.section .stretch.2_cache_off, "ax"
	.global	mmu_v4_off
	.type	mmu_v4_off, %function
mmu_v4_off:
	mrc	p15, 0, r0, c1, c0, 0
	bic	r0, r0, #(CR_M | CR_C | CR_W)
	mcr	p15, 0, r0, c1, c0, 0
	mov	r0, #0
	mcr	p15, 0, r0, c7, c7, 0	@ invalidate both caches
	mcr	p15, 0, r0, c8, c7, 0	@ invalidate the TLBs
	mov	pc, lr
	.size	mmu_v4_off, . - mmu_v4_off

/*
 * mmu_v4_flush: cleans by eviction, reading one word per line over twice
 * the data-cache size, starting at this code. A core without a cache type
 * register returns MIDR for it: 64 KiB in 32-byte lines then.
 * Clobbers r2, r3, r10, r11; nothing with caches_off_flag set.
 */
	.section .stretch.3_cache_flush, "ax"
	.global	mmu_v4_flush
	.type	mmu_v4_flush, %function
mmu_v4_flush:
	tst	r4, #CACHES_OFF_FLAG
	movne	pc, lr
	mov	r2, #0x10000		@ bytes to read
	mov	r3, #32			@ line
	mrc	p15, 0, r10, c0, c0, 1	@ CTR
	teq	r10, r9
	beq	1f
	and	r11, r10, #(7 << 18)
	mov	r11, r11, lsr #18
	mov	r2, #0x400
	mov	r2, r2, lsl r11		@ 1 KiB << size
	tst	r10, #(1 << 14)
	addne	r2, r2, r2, lsr #1	@ M set: times 1.5
	and	r11, r10, #(3 << 12)
	mov	r11, r11, lsr #12
	mov	r3, #8
	mov	r3, r3, lsl r11		@ 8 << len
1:	adr	r10, mmu_v4_flush
	bic	r10, r10, #63
2:	ldr	r11, [r10], r3		@ evicts a line; counts down so it
	subs	r2, r2, r3		@ cannot run away on a wrapped end
	bhi	2b
	mov	r2, #0
	mcr	p15, 0, r2, c7, c5, 0	@ invalidate the instruction cache
	mcr	p15, 0, r2, c7, c6, 0	@ invalidate the data cache
	mcr	p15, 0, r2, c7, c10, 4	@ drain the write buffer
	mov	pc, lr
	.size	mmu_v4_flush, . - mmu_v4_flush

/*
 * v5tej_flush: test, clean and invalidate until the data cache reports
 * itself clean.
 * Clobbers r2; nothing with caches_off_flag set.
 */
	.global	v5tej_flush
	.type	v5tej_flush, %function
v5tej_flush:
	tst	r4, #CACHES_OFF_FLAG
	movne	pc, lr
1:	mrc	p15, 0, r15, c7, c14, 3	@ Z set once the cache is clean
	bne	1b
	mov	r2, #0
	mcr	p15, 0, r2, c7, c5, 0	@ invalidate the instruction cache
	mcr	p15, 0, r2, c7, c10, 4	@ drain the write buffer
	mov	pc, lr
	.size	v5tej_flush, . - v5tej_flush
