/*
 * Cache and MMU routines of the Faraday FA526 row. Its off routine is
 * mmu_v4_off. Every routine here keeps the cache routine contract of
 * cache_dispatch.S.
 */
#include "common/arm_registers.h"
#include "decompressor/cache_defs.h"
#include "decompressor/startup.h"

	.arm
	.syntax	unified
	.text

/*
 * mmu_fa526_on: flat map, caches and TLBs invalidated, then MMU, caches
 * and write buffer on.
 * In:        cache routine.
 * Out:       nothing.
 * Preserved: cache routine.
 * Clobbered: r0-r3, r5, r10-r12, flags.
 * Mode:      cache routine.
 */
	.global	mmu_fa526_on
	.type	mmu_fa526_on, %function
mmu_fa526_on:
	mov	r12, lr
	mov	r1, #SECTION_ATTRS_V4
	bl	build_section_map	@ r0 = table
	mov	r1, #0
	cp15_write r1, CACHES_INVALIDATE
	dsb_cp15 r1
	cp15_write r1, TLBIALL
	cp15_read r1, SCTLR
	orr	r1, r1, #SCTLR_I
	bl	load_tables_and_enable
	mov	r1, #0
	cp15_write r1, TLBIALL
	mov	pc, r12
	.size	mmu_fa526_on, . - mmu_fa526_on

/*
 * fa526_flush: whole-cache clean and invalidate; nothing with
 * caches_off_flag set.
 * In:        cache routine.
 * Out:       nothing.
 * Preserved: cache routine.
 * Clobbered: r2, flags.
 * Mode:      cache routine.
 */
	.section .stretch.3_cache_flush, "ax"
	.global	fa526_flush
	.type	fa526_flush, %function
fa526_flush:
	tst	r4, #CACHES_OFF_FLAG
	movne	pc, lr
	mov	r2, #0
	cp15_write r2, DCACHE_CLEAN_INVALIDATE
	cp15_write r2, ICIALLU
	dsb_cp15 r2
	mov	pc, lr
	.size	fa526_flush, . - fa526_flush
