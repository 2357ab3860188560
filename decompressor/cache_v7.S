/*
 * Cache and MMU routines of the CPUID-scheme row: ARMv7 and later, and the
 * ARMv6 cores that identify that way (ARM1176, ARM11 MPCore). Cores without
 * a VMSA (e.g. Cortex-R) get their caches on and no translation. Only
 * ARMv6 instructions appear on the paths ARMv6 cores take.
 *
 * Entered from cache_op_dispatch with r4 = kernel_dest (bit 0 =
 * caches_off_flag), r9 = MIDR, lr = return (v7_flush also r0 = start,
 * r1 = end). No stack, no memory but section_map; r4, r6, r7, r8, sp, the
 * mode, the masks and the SPSR kept.
 */
#include "decompressor/startup.h"
#include "decompressor/cache_defs.h"
#include "decompressor/cache_line_walk.h"

	.arm
	.syntax	unified
	.arch	armv7-a
	.text

/*
 * CP15BEN on, so that the CP15 barrier operations below are allowed, then
 * a barrier so that the change applies. ARMv6 cores of this row have no
 * ISB instruction (ID_ISAR4 lists none) and always allow the CP15 barrier
 * operations: they synchronise with the CP15 form.
 */
.macro ENSURE_CP15_BARRIERS tmp
	mrc	p15, 0, \tmp, c1, c0, 0
	tst	\tmp, #CR_D
	bne	.Lbarriers_on\@
	orr	\tmp, \tmp, #CR_D
	mcr	p15, 0, \tmp, c1, c0, 0
	mrc	p15, 0, \tmp, c0, c2, 4	@ ID_ISAR4
	tst	\tmp, #0xf0000		@ barrier instructions
	bne	.Lbarrier_insn\@
	mov	\tmp, #0
	mcr	p15, 0, \tmp, c7, c5, 4	@ ISB, CP15 form
	b	.Lbarriers_on\@
.Lbarrier_insn\@:
	isb
.Lbarriers_on\@:
.endm

/*
 * mmu_v7_on: with a VMSA a flat map of write-back RAM, TTBR0, DACR (domain
 * 0 client), TTBCR for short descriptors through TTBR0, then MMU and caches
 * on; without one, only the caches.
 * Clobbers r0-r3, r5, r9-r12.
 */
	.global	mmu_v7_on
	.type	mmu_v7_on, %function
mmu_v7_on:
	mov	r12, lr
	ENSURE_CP15_BARRIERS r0
	mrc	p15, 0, r9, c0, c1, 4	@ ID_MMFR0
	ands	r9, r9, #0xf		@ r9 != 0: VMSA
	movne	r1, #SECTION_ATTRS_V7
	blne	build_section_map	@ r0 = table
	mov	r1, #0
	mcr	p15, 0, r1, c7, c10, 4	@ DSB
	cmp	r9, #0
	mcrne	p15, 0, r1, c8, c7, 0	@ TLBIALL
	mrc	p15, 0, r1, c1, c0, 0
	bic	r1, r1, #(CR_TRE | CR_A)
	orr	r1, r1, #(CR_C | CR_W | CR_P | CR_D)
	orr	r1, r1, #(CR_I | CR_RR)
	orr	r1, r1, #CR_U
	beq	1f
	orr	r1, r1, #CR_M
	mcr	p15, 0, r0, c2, c0, 0	@ TTBR0, no walk attributes
	mvn	r2, #2
	mcr	p15, 0, r2, c3, c0, 0	@ DACR: domain 0 client, 1-15 manager
	mrc	p15, 0, r2, c2, c0, 2	@ TTBCR
	bic	r2, r2, #0x80000000	@ EAE: short descriptors
	bic	r2, r2, #0x17		@ PD0, N: walks through TTBR0 only
	mcr	p15, 0, r2, c2, c0, 2
1:	mov	r2, #0			@ the barrier's operand: zero (ARMv6)
	mcr	p15, 0, r2, c7, c5, 4	@ ISB
	mcr	p15, 0, r1, c1, c0, 0
	mrc	p15, 0, r1, c1, c0, 0
	mcr	p15, 0, r2, c7, c5, 4	@ ISB
	mov	pc, r12
	.size	mmu_v7_on, . - mmu_v7_on

/*
 * mmu_v7_off: MMU and data cache off, TLBs and branch predictor
 * invalidated. Needs CP15BEN, which mmu_v7_on and v7_flush set. The data
 * cache is neither cleaned nor invalidated here: v7_flush did that.
 * Clobbers r0.
 */
	.section .stretch.2_cache_off, "ax"
	.global	mmu_v7_off
	.type	mmu_v7_off, %function
mmu_v7_off:
	mrc	p15, 0, r0, c1, c0, 0
	bic	r0, r0, #(CR_M | CR_C)
	mcr	p15, 0, r0, c1, c0, 0
	mov	r0, #0
	mcr	p15, 0, r0, c8, c7, 0	@ TLBIALL
	mcr	p15, 0, r0, c7, c5, 6	@ BPIALL
	mcr	p15, 0, r0, c7, c10, 4	@ DSB
	mcr	p15, 0, r0, c7, c5, 4	@ ISB
	mov	pc, lr
	.size	mmu_v7_off, . - mmu_v7_off

/*
 * v7_flush: cleans and invalidates the data cache over [r0, r1) by line,
 * or whole when ID_MMFR1 offers whole-cache operations, then invalidates
 * the instruction cache. With caches_off_flag set only the CP15BEN set-up
 * and the barriers with the instruction-cache invalidation run.
 * Clobbers r0-r3.
 */
	.section .stretch.3_cache_flush, "ax"
	.global	v7_flush
	.type	v7_flush, %function
v7_flush:
	ENSURE_CP15_BARRIERS r2
	tst	r4, #CACHES_OFF_FLAG
	bne	2f
	mrc	p15, 0, r2, c0, c1, 5	@ ID_MMFR1
	tst	r2, #0xf0000		@ whole-cache L1 maintenance offered
	beq	1f
	mov	r2, #0
	mcr	p15, 0, r2, c7, c14, 0	@ clean and invalidate the data cache
	b	2f
1:	mrc	p15, 0, r3, c0, c0, 1	@ CTR
	and	r3, r3, #0xf0000	@ log2 words in the smallest line
	mov	r3, r3, lsr #16		@ (no UBFX: ARMv6 cores run this too)
	mov	r2, #4
	mov	r3, r2, lsl r3		@ line size in bytes
	CACHE_LINE_WALK r0, r1, r3, r2, mcr p15, 0, r0, c7, c14, 1	@ DCCIMVAC
2:	mov	r2, #0
	mcr	p15, 0, r2, c7, c10, 4	@ DSB
	mcr	p15, 0, r2, c7, c5, 0	@ ICIALLU
	mcr	p15, 0, r2, c7, c10, 4	@ DSB
	mcr	p15, 0, r2, c7, c5, 4	@ ISB
	mov	pc, lr
	.size	v7_flush, . - v7_flush

	.arch	armv4
