/*
 * Cache and MMU routines of the CPUID-scheme row: ARMv7 and later, and the
 * ARMv6 cores that identify that way (ARM1176, ARM11 MPCore). Cores without
 * a VMSA (e.g. Cortex-R) get their caches on and no translation. Only
 * ARMv6 instructions appear on the paths ARMv6 cores take. Every routine
 * here keeps the cache routine contract of cache_dispatch.S.
 */
#include "common/arm_registers.h"
#include "decompressor/cache_defs.h"
#include "decompressor/cache_line_walk.h"
#include "decompressor/startup.h"

	.arm
	.syntax	unified
	.arch	armv7-a
	.text

/*
 * CP15BEN on, so that the CP15 barrier operations below are allowed, then
 * a barrier so that the change applies. ARMv6 cores of this row have no
 * ISB instruction (ID_ISAR4 lists none) and always allow the CP15 barrier
 * operations: they synchronise with the CP15 form.
 * Clobbers \tmp and the flags.
 */
.macro ENSURE_CP15_BARRIERS tmp
	cp15_read \tmp, SCTLR
	tst	\tmp, #SCTLR_CP15BEN
	bne	.Lbarriers_on\@
	orr	\tmp, \tmp, #SCTLR_CP15BEN
	cp15_write \tmp, SCTLR
	cp15_read \tmp, ID_ISAR4
	tst	\tmp, #ID_ISAR4_BARRIER_MASK
	bne	.Lbarrier_insn\@
	mov	\tmp, #0
	isb_cp15 \tmp
	b	.Lbarriers_on\@
.Lbarrier_insn\@:
	isb_v7
.Lbarriers_on\@:
.endm

/*
 * mmu_v7_on: with a VMSA a flat map of write-back RAM, TTBR0, DACR (domain
 * 0 client), TTBCR for short descriptors through TTBR0, then MMU and caches
 * on; without one, only the caches.
 * In:        cache routine.
 * Out:       nothing.
 * Preserved: cache routine.
 * Clobbered: r0-r3, r5, r9-r12, flags.
 * Mode:      cache routine.
 */
	.global	mmu_v7_on
	.type	mmu_v7_on, %function
mmu_v7_on:
	mov	r12, lr
	ENSURE_CP15_BARRIERS r0
	cp15_read r9, ID_MMFR0
	ands	r9, r9, #ID_MMFR0_VMSA_MASK	@ r9 != 0: VMSA
	movne	r1, #SECTION_ATTRS_V7
	blne	build_section_map	@ r0 = table
	mov	r1, #0
	dsb_cp15 r1
	cmp	r9, #0
	cp15_write r1, TLBIALL, ne
	cp15_read r1, SCTLR
	bic	r1, r1, #(SCTLR_TRE | SCTLR_A)
	orr	r1, r1, #(SCTLR_C | SCTLR_W | SCTLR_P | SCTLR_CP15BEN)
	orr	r1, r1, #(SCTLR_I | SCTLR_RR)
	orr	r1, r1, #SCTLR_U
	beq	1f
	orr	r1, r1, #SCTLR_M
	cp15_write r0, TTBR0		@ no walk attributes
	mvn	r2, #~DACR_D0_CLIENT
	cp15_write r2, DACR
	cp15_read r2, TTBCR
	bic	r2, r2, #TTBCR_EAE	@ short descriptors
	bic	r2, r2, #(TTBCR_PD0 | TTBCR_N_MASK)	@ walks through TTBR0 only
	cp15_write r2, TTBCR
1:	mov	r2, #0			@ the barrier's operand: zero (ARMv6)
	isb_cp15 r2
	cp15_write r1, SCTLR
	cp15_read r1, SCTLR
	isb_cp15 r2
	mov	pc, r12
	.size	mmu_v7_on, . - mmu_v7_on

/*
 * mmu_v7_off: MMU and data cache off, TLBs and branch predictor
 * invalidated. Needs CP15BEN, which mmu_v7_on and v7_flush set. The data
 * cache is neither cleaned nor invalidated here: v7_flush did that.
 * In:        cache routine.
 * Out:       nothing.
 * Preserved: cache routine.
 * Clobbered: r0.
 * Mode:      cache routine.
 */
	.section .stretch.2_cache_off, "ax"
	.global	mmu_v7_off
	.type	mmu_v7_off, %function
mmu_v7_off:
	cp15_read r0, SCTLR
	bic	r0, r0, #(SCTLR_M | SCTLR_C)
	cp15_write r0, SCTLR
	mov	r0, #0
	cp15_write r0, TLBIALL
	cp15_write r0, BPIALL
	dsb_cp15 r0
	isb_cp15 r0
	mov	pc, lr
	.size	mmu_v7_off, . - mmu_v7_off

/*
 * v7_flush: cleans and invalidates the data cache over [r0, r1) by line,
 * or whole when ID_MMFR1 offers whole-cache operations, then invalidates
 * the instruction cache. With caches_off_flag set only the CP15BEN set-up
 * and the barriers with the instruction-cache invalidation run.
 * In:        cache routine.
 * Out:       nothing.
 * Preserved: cache routine.
 * Clobbered: r0-r3, flags.
 * Mode:      cache routine.
 */
	.section .stretch.3_cache_flush, "ax"
	.global	v7_flush
	.type	v7_flush, %function
v7_flush:
	ENSURE_CP15_BARRIERS r2
	tst	r4, #CACHES_OFF_FLAG
	bne	2f
	cp15_read r2, ID_MMFR1
	tst	r2, #ID_MMFR1_L1_WHOLE_MASK
	beq	1f
	mov	r2, #0
	cp15_write r2, DCACHE_CLEAN_INVALIDATE
	b	2f
1:	cp15_read r3, CTR
	and	r3, r3, #CTR_DMINLINE_MASK
	mov	r3, r3, lsr #CTR_DMINLINE_SHIFT	@ (no UBFX: ARMv6 cores run this too)
	mov	r2, #4
	mov	r3, r2, lsl r3		@ line size in bytes
	CACHE_LINE_WALK r0, r1, r3, r2, cp15_write r0, DCCIMVAC
2:	mov	r2, #0
	dsb_cp15 r2
	cp15_write r2, ICIALLU
	dsb_cp15 r2
	isb_cp15 r2
	mov	pc, lr
	.size	v7_flush, . - v7_flush

	.arch	armv4
