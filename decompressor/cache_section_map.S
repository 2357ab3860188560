/*
 * The flat translation table of the MMU classes and the step that loads it
 * and turns the MMU on.
 */
#include "common/arm_registers.h"
#include "decompressor/cache_defs.h"

	.arm
	.syntax	unified
	.text

/*
 * build_section_map: fills section_map with 4096 identity sections. The
 * 256 MiB window above the table's 256 KiB boundary, and the two MiB
 * holding this code, get the cacheable attributes; every other section is
 * uncached (0xc12).
 * In:        r4 = kernel_dest (bit 0 ignored), r1 = attributes (0x1e or
 *            0x0e), lr = return.
 * Out:       r0 = table address.
 * Preserved: r4, r6-r9, r12, sp, lr.
 * Clobbered: r1-r3, r5, r10, r11, flags.
 * Mode:      cache routine (cache_dispatch.S); MMU off.
 *
 * A window that would reach past 4 GiB ends with the table's last entry
 * (no wrap to MiB 0); a window base above the last MiB boundary gives an
 * empty window. Code in the last MiB gets only its own entry: there is no
 * MiB above it.
 */
	.global	build_section_map
	.type	build_section_map, %function
build_section_map:
	sub	r0, r4, #TRANSLATION_TABLE_ROOM
	bic	r0, r0, #(TRANSLATION_TABLE_ROOM - 1) & 0xff00
	bic	r0, r0, #(TRANSLATION_TABLE_ROOM - 1) & 0xff
	/* First MiB of the window: the window base (table rounded down to
	   256 KiB) rounded up to 1 MiB. 4096 when no MiB boundary is left. */
	mov	r3, r0, lsr #20
	tst	r0, #0xc0000
	addne	r3, r3, #1
	orr	r10, r1, #SECTION_AP_RW
	mov	r1, #SECTION_AP_RW
	orr	r1, r1, #SECTION_UNCACHED_ATTRS
	mov	r2, r0
	mov	r5, #0			@ entry index i
1:	sub	r11, r5, r3		@ i - first, unsigned: below 256 in the window
	cmp	r11, #SECTION_WINDOW_MIBS
	orrlo	r11, r10, r5, lsl #20
	orrhs	r11, r1, r5, lsl #20
	str	r11, [r2], #4
	add	r5, r5, #1
	cmp	r5, #SECTION_MAP_ENTRIES
	blo	1b

	adr	r11, build_section_map
	mov	r5, r11, lsr #20	@ the MiB holding this code
	orr	r11, r10, r5, lsl #20
	str	r11, [r0, r5, lsl #2]
	add	r5, r5, #1
	cmp	r5, #SECTION_MAP_ENTRIES
	orrlo	r11, r10, r5, lsl #20
	strlo	r11, [r0, r5, lsl #2]
	mov	pc, lr
	.size	build_section_map, . - build_section_map

/*
 * load_tables_and_enable: TTBR0, DACR (all managers) and the control
 * register. The writes and the read-back share one 32-byte block, and the
 * return depends on the value read back, so it cannot complete early.
 * In:        r0 = table address, r1 = control value (M, C and W are
 *            added), lr = return.
 * Out:       nothing.
 * Preserved: every register but those clobbered.
 * Clobbered: r1, r2.
 * Mode:      cache routine (cache_dispatch.S); MMU off.
 */
	.balign	32
	.global	load_tables_and_enable
	.type	load_tables_and_enable, %function
load_tables_and_enable:
	orr	r1, r1, #(SCTLR_M | SCTLR_C | SCTLR_W)
	cp15_write r0, TTBR0
	mvn	r2, #~DACR_ALL_MANAGER
	cp15_write r2, DACR
	cp15_write r1, SCTLR
	cp15_read r1, SCTLR
	add	pc, lr, r1, lsr #32	@ lsr #32 gives 0
	.size	load_tables_and_enable, . - load_tables_and_enable
