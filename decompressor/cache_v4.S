/*
 * Cache and MMU routines of the ARMv4 and ARMv5 MMU classes (ARM720T,
 * ARM926EJ-S, StrongARM, Marvell, and every ARMv4T, ARMv5TE, ARMv5TEJ
 * core). mmu_v4_off also serves the FA526 and ARMv6 rows. Every routine
 * here keeps the cache routine contract of cache_dispatch.S.
 */
#include "common/arm_registers.h"
#include "decompressor/cache_defs.h"
#include "decompressor/startup.h"

	.arm
	.syntax	unified
	.text

/*
 * mmu_v4_on: flat map with write-back RAM, then MMU, caches and write
 * buffer on. mmu_v6_on continues here.
 * In:        cache routine.
 * Out:       nothing.
 * Preserved: cache routine.
 * Clobbered: r0-r3, r5, r10-r12, flags.
 * Mode:      cache routine.
 */
	.global	mmu_v4_on
	.type	mmu_v4_on, %function
mmu_v4_on:
	mov	r12, lr
	mov	r1, #SECTION_ATTRS_V4
	bl	build_section_map	@ r0 = table
	mov	r1, #0
	dsb_cp15 r1
	cp15_write r1, TLBIALL
	cp15_read r1, SCTLR
	orr	r1, r1, #(SCTLR_P | SCTLR_CP15BEN)
	orr	r1, r1, #(SCTLR_I | SCTLR_RR)
	bl	load_tables_and_enable
	mov	r1, #0
	cp15_write r1, TLBIALL
	mov	pc, r12
	.size	mmu_v4_on, . - mmu_v4_on

/*
 * mmu_v4_off: MMU, data cache and write buffer off; the instruction cache
 * stays on. Both caches are invalidated without a write-back: the caller
 * has cleaned what must reach memory.
 * In:        cache routine.
 * Out:       nothing.
 * Preserved: cache routine.
 * Clobbered: r0.
 * Mode:      cache routine.
 */
	.section .stretch.2_cache_off, "ax"
	.global	mmu_v4_off
	.type	mmu_v4_off, %function
mmu_v4_off:
	cp15_read r0, SCTLR
	bic	r0, r0, #(SCTLR_M | SCTLR_C | SCTLR_W)
	cp15_write r0, SCTLR
	mov	r0, #0
	cp15_write r0, CACHES_INVALIDATE
	cp15_write r0, TLBIALL
	mov	pc, lr
	.size	mmu_v4_off, . - mmu_v4_off

/*
 * mmu_v4_flush: cleans by eviction, reading one word per line over twice
 * the data-cache size, starting at this code. A core without a cache type
 * register returns MIDR for it: 64 KiB in 32-byte lines then. Nothing
 * with caches_off_flag set.
 * In:        cache routine.
 * Out:       nothing.
 * Preserved: cache routine.
 * Clobbered: r2, r3, r10, r11, flags.
 * Mode:      cache routine.
 */
	.section .stretch.3_cache_flush, "ax"
	.global	mmu_v4_flush
	.type	mmu_v4_flush, %function
mmu_v4_flush:
	tst	r4, #CACHES_OFF_FLAG
	movne	pc, lr
	mov	r2, #0x10000		@ bytes to read
	mov	r3, #32			@ line
	cp15_read r10, CTR
	teq	r10, r9
	beq	1f
	and	r11, r10, #CTR_DSIZE_MASK
	mov	r11, r11, lsr #CTR_DSIZE_SHIFT
	mov	r2, #0x400
	mov	r2, r2, lsl r11		@ 1 KiB << size
	tst	r10, #CTR_DSIZE_M
	addne	r2, r2, r2, lsr #1	@ M set: times 1.5
	and	r11, r10, #CTR_DLEN_MASK
	mov	r11, r11, lsr #CTR_DLEN_SHIFT
	mov	r3, #8
	mov	r3, r3, lsl r11		@ 8 << len
1:	adr	r10, mmu_v4_flush
	bic	r10, r10, #63
2:	ldr	r11, [r10], r3		@ evicts a line; counts down so it
	subs	r2, r2, r3		@ cannot run away on a wrapped end
	bhi	2b
	mov	r2, #0
	cp15_write r2, ICIALLU
	cp15_write r2, DCACHE_INVALIDATE
	dsb_cp15 r2
	mov	pc, lr
	.size	mmu_v4_flush, . - mmu_v4_flush

/*
 * v5tej_flush: test, clean and invalidate until the data cache reports
 * itself clean; nothing with caches_off_flag set.
 * In:        cache routine.
 * Out:       nothing.
 * Preserved: cache routine.
 * Clobbered: r2, flags.
 * Mode:      cache routine.
 */
	.global	v5tej_flush
	.type	v5tej_flush, %function
v5tej_flush:
	tst	r4, #CACHES_OFF_FLAG
	movne	pc, lr
1:	cp15_read r15, DCACHE_TEST_CLEAN_INVALIDATE
	bne	1b
	mov	r2, #0
	cp15_write r2, ICIALLU
	dsb_cp15 r2
	mov	pc, lr
	.size	v5tej_flush, . - v5tej_flush
