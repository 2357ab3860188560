/* clang-format off */
/*
 * The processor registers the image and its tests touch, named once: the
 * program status register's fields, every coprocessor 15 register and
 * operation as {coprocessor, opc1, CRn, CRm, opc2}, the bits used in them,
 * and the barriers. Included by assembly and by C++.
 *
 * Assembly reads and writes through two macros:
 *	cp15_read  rX, SCTLR		@ mrc p15, 0, rX, c1, c0, 0
 *	cp15_write rX, TLBIALL, ne	@ mcrne p15, 0, rX, c8, c7, 0
 * C++ builds inline assembly from the same names:
 *	asm volatile(CP15_READ(SCTLR) : "=r"(value));
 * and the target tests' CP15 trace reads the encodings and plain bit
 * values from this file (tests/target/common/cp15_trace.py), so keep each
 * definition on one line.
 *
 * CP15 operations on whole caches, whole TLBs and the barriers take no
 * operand: the register given should hold zero.
 */
#pragma once

/* Program status register */
#define PSR_MODE_MASK		0x1f
#define PSR_MODE_USR		0x10
#define PSR_MODE_SVC		0x13
#define PSR_MODE_HYP		0x1a
#define PSR_T			0x20		/* Thumb state */
#define PSR_F			0x40
#define PSR_I			0x80
#define PSR_A			0x100

/* Identification */
#define MIDR			p15, 0, c0, c0, 0
#define CTR			p15, 0, c0, c0, 1	/* MIDR on cores without one */
#define MPIDR			p15, 0, c0, c0, 5
#define ID_PFR1			p15, 0, c0, c1, 1
#define ID_MMFR0		p15, 0, c0, c1, 4
#define ID_MMFR1		p15, 0, c0, c1, 5
#define ID_ISAR4		p15, 0, c0, c2, 4
#define MIDR_ARCH_MASK		0xf0000
#define MIDR_ARCH_CPUID		0xf0000		/* ARMv7's identification scheme */

/* CTR before ARMv7: data-cache size, M bit (size times 1.5), line length */
#define CTR_DSIZE_SHIFT		18
#define CTR_DSIZE_MASK		(7 << CTR_DSIZE_SHIFT)
#define CTR_DSIZE_M		(1 << 14)
#define CTR_DLEN_SHIFT		12
#define CTR_DLEN_MASK		(3 << CTR_DLEN_SHIFT)
/* CTR of ARMv7: log2 of the words in the smallest data-cache line */
#define CTR_DMINLINE_SHIFT	16
#define CTR_DMINLINE_MASK	0xf0000

#define ID_PFR1_GIC_MASK	0xf0000000	/* GIC CPU interface system registers */
#define ID_MMFR0_VMSA_MASK	0xf
#define ID_MMFR1_L1_WHOLE_MASK	0xf0000		/* whole-cache L1 maintenance */
#define ID_ISAR4_BARRIER_MASK	0xf0000		/* DSB, ISB, DMB instructions */

/*
 * System control register (the CP15 control register before ARMv6).
 * Bits 4 and 5 select 32-bit exception handlers and data addresses on
 * early cores; bit 5 enables the CP15 barrier operations on ARMv7.
 */
#define SCTLR			p15, 0, c1, c0, 0
#define SCTLR_M			(1 << 0)	/* MMU or protection unit */
#define SCTLR_A			(1 << 1)	/* alignment checking */
#define SCTLR_C			(1 << 2)	/* data or unified cache */
#define SCTLR_W			(1 << 3)	/* write buffer */
#define SCTLR_P			(1 << 4)
#define SCTLR_CP15BEN		(1 << 5)
#define SCTLR_ITD		(1 << 7)
#define SCTLR_SED		(1 << 8)
#define SCTLR_I			(1 << 12)	/* instruction cache */
#define SCTLR_V			(1 << 13)	/* vectors at 0xffff0000 */
#define SCTLR_RR		(1 << 14)	/* round-robin replacement */
#define SCTLR_WXN		(1 << 19)
#define SCTLR_UWXN		(1 << 20)
#define SCTLR_U			(1 << 22)	/* unaligned access support */
#define SCTLR_TRE		(1 << 28)	/* TEX remap */

/* Translation */
#define TTBR0			p15, 0, c2, c0, 0
#define TTBCR			p15, 0, c2, c0, 2
#define TTBCR_N_MASK		0x7
#define TTBCR_PD0		(1 << 4)
#define TTBCR_PD1		(1 << 5)
#define TTBCR_EAE		0x80000000
#define DACR			p15, 0, c3, c0, 0
#define DACR_ALL_MANAGER	0xffffffff
#define DACR_D0_CLIENT		0xfffffffd	/* domain 0 client, 1-15 manager */
#define DFSR			p15, 0, c5, c0, 0	/* data fault status */
#define DFAR			p15, 0, c6, c0, 0	/* data fault address */
#define VBAR			p15, 0, c12, c0, 0

/* Protection unit of the ARM940T kind (the ARM740T has the data halves) */
#define PU_CACHEABLE_DATA	p15, 0, c2, c0, 0
#define PU_CACHEABLE_INSN	p15, 0, c2, c0, 1
#define PU_BUFFERABLE		p15, 0, c3, c0, 0
#define PU_ACCESS_DATA		p15, 0, c5, c0, 0
#define PU_ACCESS_INSN		p15, 0, c5, c0, 1
#define PU_REGION7_DATA		p15, 0, c6, c7, 0
#define PU_REGION7_INSN		p15, 0, c6, c7, 1
#define PU_REGION_4G_ENABLED	0x3f		/* base 0, size 2^(0x1f + 1), enable */
#define PU_REGION7_BIT		0x80
#define PU_REGION7_FULL_ACCESS	0xc000

/* Cache, branch-predictor and TLB operations: written, the test-and-clean read */
#define ARM740T_CACHE_INVALIDATE	p15, 0, c7, c0, 0
#define ICIALLU			p15, 0, c7, c5, 0	/* instruction cache */
#define CP15ISB			p15, 0, c7, c5, 4
#define BPIALL			p15, 0, c7, c5, 6
#define DCACHE_INVALIDATE	p15, 0, c7, c6, 0
#define DCIMVAC			p15, 0, c7, c6, 1	/* one line, by address */
#define CACHES_INVALIDATE	p15, 0, c7, c7, 0	/* instruction and data */
#define DCCMVAC			p15, 0, c7, c10, 1	/* clean one line, by address */
#define DCCSW			p15, 0, c7, c10, 2	/* clean one line, by set/way */
#define CP15DSB			p15, 0, c7, c10, 4	/* drains the write buffer */
#define CP15DMB			p15, 0, c7, c10, 5
#define DCACHE_CLEAN_INVALIDATE	p15, 0, c7, c14, 0
#define DCCIMVAC		p15, 0, c7, c14, 1	/* one line, by address */
/* One entry, by index: operand (entry << 26) | (segment << 5) */
#define DCACHE_CLEAN_INVALIDATE_INDEX	p15, 0, c7, c14, 2
/* Read into the flags (rX = r15): Z set once the data cache is clean */
#define DCACHE_TEST_CLEAN_INVALIDATE	p15, 0, c7, c14, 3
#define UCACHE_CLEAN_INVALIDATE	p15, 0, c7, c15, 0
#define TLBIALL			p15, 0, c8, c7, 0

/* HYP mode (virtualization extensions); reachable in HYP mode only */
#define VPIDR			p15, 4, c0, c0, 0
#define VMPIDR			p15, 4, c0, c0, 5
#define HSCTLR			p15, 4, c1, c0, 0
#define HSCTLR_M		(1 << 0)
#define HSCTLR_C		(1 << 2)
#define HSCTLR_I		(1 << 12)
#define HSCTLR_TE		(1 << 30)	/* exceptions taken in Thumb state */
#define HCR			p15, 4, c1, c1, 0
#define HCR_TWI			(1 << 13)
#define HCR_TSC			(1 << 19)
#define HDCR			p15, 4, c1, c1, 1
#define HDCR_HPMN_MASK		0x1f
#define HDCR_TPM		(1 << 6)
#define HCPTR			p15, 4, c1, c1, 2
#define HCPTR_TTA		(1 << 20)
#define HSTR			p15, 4, c1, c1, 3
#define HSTR_T15		(1 << 15)
#define HTCR			p15, 4, c2, c0, 2
#define HTTBR			p15, 4, c2		/* 64 bits: cp15_write64 */
#define TLBIALLH		p15, 4, c8, c7, 0
#define HMAIR0			p15, 4, c10, c2, 0
#define HVBAR			p15, 4, c12, c0, 0
#define ICC_HSRE		p15, 4, c12, c9, 5
#define ICC_HSRE_SRE		(1 << 0)
#define ICC_HSRE_ENABLE		(1 << 3)
#define ICH_HCR			p15, 4, c12, c11, 0
#define ICH_HCR_TC		(1 << 10)

#ifdef __ASSEMBLER__

/* rX = the register; cond, when given, makes the access conditional. */
.macro cp15_read reg, coproc, opc1, crn, crm, opc2, cond
	mrc\cond	\coproc, \opc1, \reg, \crn, \crm, \opc2
.endm

/* The register (or operation) = rX. */
.macro cp15_write reg, coproc, opc1, crn, crm, opc2, cond
	mcr\cond	\coproc, \opc1, \reg, \crn, \crm, \opc2
.endm

/* A 64-bit register = {hi:lo}. */
.macro cp15_write64 lo, hi, coproc, opc1, crm
	mcrr	\coproc, \opc1, \lo, \hi, \crm
.endm

/*
 * Barriers. The CP15 form is what ARMv6 offers (before ARMv6 the DSB
 * operation drains the write buffer); ARMv7 keeps it only while
 * SCTLR.CP15BEN is set. The instruction form is ARMv7's and needs an
 * ARMv7 .arch where it is used.
 */
.macro dsb_cp15 zero
	cp15_write \zero, CP15DSB
.endm
.macro isb_cp15 zero
	cp15_write \zero, CP15ISB
.endm
.macro dsb_v7
	dsb
.endm
.macro isb_v7
	isb
.endm

#else

#define CP15_STRING_(x) #x
#define CP15_MRC_(coproc, opc1, crn, crm, opc2)                                                 \
    "mrc " CP15_STRING_(coproc) ", " CP15_STRING_(opc1) ", %0, " CP15_STRING_(crn) ", "          \
        CP15_STRING_(crm) ", " CP15_STRING_(opc2)
#define CP15_MCR_(coproc, opc1, crn, crm, opc2)                                                 \
    "mcr " CP15_STRING_(coproc) ", " CP15_STRING_(opc1) ", %0, " CP15_STRING_(crn) ", "          \
        CP15_STRING_(crm) ", " CP15_STRING_(opc2)
/* Inline-assembly text that reads the register into %0, or writes %0. */
#define CP15_READ(...) CP15_MRC_(__VA_ARGS__)
#define CP15_WRITE(...) CP15_MCR_(__VA_ARGS__)

#endif
