/* clang-format off */
/*
 * The rows of cpu_cache_ops_table, in the order the dispatcher searches
 * them: the one list from which the table is assembled and the tests take
 * the rows' names.
 *
 *	CPU_CACHE_ROW(name, id value, id mask, on, off, flush)
 *
 * A row matches when (MIDR ^ id value) & id mask is 0 and the first match
 * wins, so the order matters: the specific ARM7 rows come before the
 * catch-all ARM7 row, Marvell's 0x69x part before the other Marvell ARMv5TE
 * cores, and the architecture-wide rows after every part-specific one. The
 * last row matches everything. NONE is an empty entry.
 */
#pragma once

#define CPU_CACHE_ROWS \
	/* Arm cores older than ARM7 */ \
	CPU_CACHE_ROW(pre_arm7, 0x41000000, 0xff00f000, NONE, NONE, NONE) \
	/* ARM7 without Thumb, parts 0x700-0x71f */ \
	CPU_CACHE_ROW(arm7_no_thumb, 0x41007000, 0xfff8fe00, NONE, NONE, NONE) \
	CPU_CACHE_ROW(arm720t, 0x41807200, 0xffffff00, mmu_v4_on, mmu_v4_off, NONE) \
	CPU_CACHE_ROW(arm740t, 0x41007400, 0xff00ff00, mpu_v3_on, mpu_v3_off, mpu_v3_flush) \
	CPU_CACHE_ROW(arm940t, 0x41009400, 0xff00ff00, mpu_v4_on, mpu_v4_off, mpu_v4_flush) \
	CPU_CACHE_ROW(arm926ejs, 0x41069260, 0xff0ffff0, mmu_v4_on, mmu_v4_off, v5tej_flush) \
	/* any other ARM7-family ID */ \
	CPU_CACHE_ROW(arm7_family, 0x00007000, 0x0000f000, NONE, NONE, NONE) \
	/* StrongARM SA-110, SA-1100 */ \
	CPU_CACHE_ROW(sa110, 0x4401a100, 0xffffffe0, mmu_v4_on, mmu_v4_off, mmu_v4_flush) \
	/* StrongARM SA-1110 */ \
	CPU_CACHE_ROW(sa1110, 0x6901b110, 0xfffffff0, mmu_v4_on, mmu_v4_off, mmu_v4_flush) \
	/* Marvell variant 0 ARMv5TE, parts 0x690-0x69f */ \
	CPU_CACHE_ROW(marvell_69x, 0x56056900, 0xffffff00, mmu_v4_on, mmu_v4_off, mmu_v4_flush) \
	/* Marvell variant 1 ARMv5TE, parts 0x800-0x8ff */ \
	CPU_CACHE_ROW(marvell_8xx, 0x56158000, 0xfffff000, mmu_v4_on, mmu_v4_off, v5tej_flush) \
	/* any other Marvell ARMv5TE */ \
	CPU_CACHE_ROW(marvell_v5te, 0x56050000, 0xff0f0000, mmu_v4_on, mmu_v4_off, v5tej_flush) \
	/* Faraday FA526 */ \
	CPU_CACHE_ROW(fa526, 0x66015261, 0xff01fff1, mmu_fa526_on, mmu_v4_off, fa526_flush) \
	CPU_CACHE_ROW(armv4t, 0x00020000, 0x000f0000, mmu_v4_on, mmu_v4_off, mmu_v4_flush) \
	CPU_CACHE_ROW(armv5te, 0x00050000, 0x000f0000, mmu_v4_on, mmu_v4_off, mmu_v4_flush) \
	CPU_CACHE_ROW(armv5tej, 0x00060000, 0x000f0000, mmu_v4_on, mmu_v4_off, v5tej_flush) \
	/* ARMv6, parts 0xb00-0xbff */ \
	CPU_CACHE_ROW(armv6, 0x0007b000, 0x000ff000, mmu_v6_on, mmu_v4_off, v6_flush) \
	/* CPUID scheme: ARMv7 and later */ \
	CPU_CACHE_ROW(cpuid, 0x000f0000, 0x000f0000, mmu_v7_on, mmu_v7_off, v7_flush) \
	/* everything else */ \
	CPU_CACHE_ROW(catch_all, 0x00000000, 0x00000000, NONE, NONE, NONE)

/* A row: {id value, id mask, on, off, flush}, one word each. */
#define CPU_CACHE_ROW_ON	8
#define CPU_CACHE_ROW_OFF	12
#define CPU_CACHE_ROW_FLUSH	16
#define CPU_CACHE_ROW_SIZE	20
