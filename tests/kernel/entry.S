/*
 * Entry of the demo kernel: the payload the boot image decodes and enters.
 * Linked at 0 and run wherever it was placed: every address comes from pc.
 * The first 16 bytes are a header that tools/pad_and_crc.py patches.
 */

	.syntax	unified
	.arm
	.section	.text.entry, "ax", %progbits

	.global	demo_entry
demo_entry:
	b	demo_start
	.ascii	"DKRN"                  @ marks the header for the patch tool
demo_size_word:
	.word	0                       @ bytes covered by the check (whole file)
demo_crc_word:
	.word	0                       @ expected CRC32; the only word not covered

/*
 * demo_start: the CRC runs first, on registers only, so that it sees every
 * byte as decoded, including the zeroed stack area that the C++ code later
 * uses.
 *   In:        r0-r2 as the boot loader passed them; no stack.
 *   Out:       does not return; ends QEMU through demo_main's exit request.
 *   Preserved: nothing.
 *   Clobbered: every register.
 *   Mode:      any, MMU and caches off.
 */
	.type	demo_start, %function
demo_start:
	mov	r4, r0
	mov	r5, r1
	mov	r6, r2
	mrs	r7, cpsr
	adr	r8, demo_entry

	ldr	r10, demo_size_word
	adr	r3, crc32_nibble_table
	mvn	r0, #0
	mov	r1, r8
	add	r2, r8, #(demo_crc_word - demo_entry)
	bl	crc32_update
	add	r1, r8, #(demo_crc_word - demo_entry + 4)
	add	r2, r8, r10
	bl	crc32_update
	mvn	r9, r0

	adr	r0, demo_stack_top_ref
	ldr	r1, demo_stack_top_ref
	add	sp, r0, r1
	ldr	r0, demo_crc_word
	stmfd	sp!, {r0}               @ crc_expected
	stmfd	sp!, {r4-r10}           @ r0, r1, r2, cpsr, entry, crc_got, size
	mov	r0, sp
	bl	demo_main
	bl	demo_exit
1:	b	1b
	.size	demo_start, . - demo_start

/* Offset from this word to the top of the stack area. */
demo_stack_top_ref:
	.word	demo_stack_top - demo_stack_top_ref

/*
 * crc32_update: reflected CRC32 (polynomial 0xEDB88320), 4 bits per step.
 *   In:        r0 = running CRC, r1 = start, r2 = end (exclusive), r3 =
 *              nibble table.
 *   Out:       r0 = updated CRC.
 *   Preserved: r2-r11, sp, lr.
 *   Clobbered: r1, r12, flags.
 *   Mode:      any.
 */
	.type	crc32_update, %function
crc32_update:
1:	cmp	r1, r2
	movhs	pc, lr
	ldrb	r12, [r1], #1
	eor	r0, r0, r12
	and	r12, r0, #15
	ldr	r12, [r3, r12, lsl #2]
	eor	r0, r12, r0, lsr #4
	and	r12, r0, #15
	ldr	r12, [r3, r12, lsl #2]
	eor	r0, r12, r0, lsr #4
	b	1b
	.size	crc32_update, . - crc32_update

crc32_nibble_table:
	.word	0x00000000, 0x1db71064, 0x3b6e20c8, 0x26d930ac
	.word	0x76dc4190, 0x6b6b51f4, 0x4db26158, 0x5005713c
	.word	0xedb88320, 0xf00f9344, 0xd6d6a3e8, 0xcb61b38c
	.word	0x9b64c2b0, 0x86d3d2d4, 0xa00ae278, 0xbdbdf21c

/*
 * Zeroed stack area kept inside the file, so the kernel needs no memory
 * beyond its own bytes (a boot loader's data may lie right after them).
 */
	.section	.demo_stack, "aw", %progbits
	.balign	16
	.space	2048
	.global	demo_stack_top
demo_stack_top:
