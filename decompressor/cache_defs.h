/*
 * Control-register bits and section_map constants of the cache routines.
 */
#pragma once

#define CR_M		(1 << 0)	/* MMU or protection unit */
#define CR_A		(1 << 1)	/* alignment checking */
#define CR_C		(1 << 2)	/* data or unified cache */
#define CR_W		(1 << 3)	/* write buffer */
#define CR_P		(1 << 4)	/* 32-bit exception handlers (early cores) */
#define CR_D		(1 << 5)	/* 32-bit data addresses; CP15BEN on ARMv7 */
#define CR_I		(1 << 12)
#define CR_RR		(1 << 14)
#define CR_U		(1 << 22)
#define CR_TRE		(1 << 28)

#define SECTION_MAP_SIZE	0x4000
#define SECTION_MAP_ENTRIES	4096
#define SECTION_WINDOW_MIBS	256
#define SECTION_AP_RW		0xc00
#define SECTION_UNCACHED_ATTRS	0x12
#define SECTION_ATTRS_V4	0x1e
#define SECTION_ATTRS_V7	0x0e
