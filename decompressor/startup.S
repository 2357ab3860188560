/*
 * Start-up of the decompressor on the boot-loader path: mode set-up, RAM
 * base and kernel destination, the cache decision, the placement test with
 * self-relocation, the global offset table fix-up and BSS clear, decoding.
 *
 * The code is position-independent: every address comes from the pc.
 * Start-up state, held in registers from entry to hand-over (every routine
 * called keeps them):
 *   r4  kernel_dest; bit 0 is caches_off_flag while the caches are not on
 *   r7  machine_number
 *   r8  boot-data pointer
 *   sp  the image's stack (from the RAM-base detection on)
 *   SPSR of the current mode: its mode field is the entry mode
 * r6 carries the relocation offset across the clean that follows the copy.
 */
#include "common/arm_registers.h"
#include "decompressor/startup.h"

	.arm
	.syntax	unified
	.section .startup, "ax"

/*
 * boot_entry: reached from the header's branch.
 * In:        r1 = machine type, r2 = boot-data pointer (r0 ignored).
 * Out:       never returns.
 * Preserved: nothing the caller could see again.
 * Clobbered: every register; from here on the start-up state above.
 * Mode:      any, MMU off.
 */
	.global	boot_entry
	.type	boot_entry, %function
boot_entry:
	mrs	r9, cpsr		@ the CPSR at entry
	bl	hyp_stub_setup		@ keeps r0-r2 and r9
	mov	r7, r1
	mov	r8, r2

	tst	r9, #3			@ mode bits 1:0 both clear: user mode
	moveq	r0, #ANGEL_ENTER_SVC
	svceq	#ANGEL_SWI		@ the monitor returns in SVC mode

	mrs	r0, cpsr
	bic	r0, r0, #PSR_MODE_MASK
	orr	r0, r0, #(PSR_MODE_SVC | PSR_I | PSR_F)
	and	r1, r9, #PSR_MODE_MASK
	cmp	r1, #PSR_MODE_HYP
	bne	1f
	orr	r0, r0, #PSR_A
	ENTER_VIRT
	msr	spsr_cxsf, r0
	adr	lr, 2f
	msr	elr_hyp, lr
	eret
	LEAVE_VIRT
1:	msr	cpsr_c, r0
2:	msr	spsr_cxsf, r9		@ the entry mode, for the hand-over

	ADDRESS_OF sp, stack_top
	/* A file cut short lacks its last word; its global offset table and
	   payload would be whatever lies beyond. Halt before anything writes
	   into the image. */
	ADDRESS_OF r0, image_end_marker
	ldr	r0, [r0]
	ldr	r1, end_marker_value
	cmp	r0, r1
	bne	image_incomplete
	bl	rebase_library_got	@ the device-tree library runs next
	mov	r0, pc
	and	r0, r0, #RAM_BASE_GUESS_MASK
	mov	r1, r8
	bl	memory_base_from_tree
	add	r4, r0, #KERNEL_LOAD_OFFSET

	/*
	 * Caches go on now unless kernel_dest lies in the window just above
	 * the running code: enable_caches' translation table would land on
	 * code or data that is still to be copied.
	 */
	ADDRESS_OF r1, (bss_end+TRANSLATION_TABLE_ROOM+CACHES_OFF_WINDOW-8)	@ U
	mov	r0, pc			@ P
	cmp	r4, r0
	bls	3f
	cmp	r4, r1
	orrlo	r4, r4, #CACHES_OFF_FLAG
	blo	check_placement
3:	bl	enable_caches
	/* fall through */
	.size	boot_entry, . - boot_entry

/*
 * check_placement: decides whether the decoded kernel could overwrite code
 * or data still needed; if so copies the image above the kernel's end and
 * restarts here in the copy. The sums use kernel_dest as held, flag included.
 * In:        the start-up state (r4, r7, r8).
 * Out:       goes on at fixup_and_decode, here or in the copy.
 * Preserved: r4, r7, r8; r6 = relocation offset after a copy.
 * Clobbered: every other register; sp = stack_top.
 * Mode:      SVC, or the firmware's on UEFI re-entry (which does not come
 *            here).
 */
	.global	check_placement
	.type	check_placement, %function
check_placement:
	ADDRESS_OF sp, stack_top
	READ_PAYLOAD_SIZE r9, r0, r1
	/* A kernel, or an image with its heap and translation-table room,
	   that would run past 4 GiB fits nowhere: the sums below would wrap,
	   and the copy's destination with them. */
	adds	r0, r4, r9
	bcs	kernel_does_not_fit
	adds	r0, sp, #(HEAP_SIZE + TRANSLATION_TABLE_ROOM)
	bcs	kernel_does_not_fit
	cmp	r4, r0
	bhs	fixup_and_decode	@ at or above the heap's end + 16 KiB
	add	r0, r4, r9
	adr	r1, fixup_and_decode
	cmp	r0, r1
	bls	fixup_and_decode	@ the kernel ends below all code still to run

	/* dest = (K + size + margin) rounded down to 256 bytes */
	add	r5, r4, r9
	adds	r5, r5, #RELOCATION_MARGIN
	bcs	kernel_does_not_fit
	bic	r5, r5, #0xff
	adr	r10, check_placement
	bic	r10, r10, #0x1f		@ src
	/* The copy's end: its code and data, BSS, stack, heap and the
	   translation-table room its placement test counts above them. */
	sub	r0, sp, r10
	adds	r0, r0, r5
	bcs	kernel_does_not_fit
	adds	r0, r0, #(HEAP_SIZE + TRANSLATION_TABLE_ROOM)
	bcs	kernel_does_not_fit

	mrs	r0, spsr
	and	r0, r0, #PSR_MODE_MASK
	cmp	r0, #PSR_MODE_HYP
	bne	4f
	/* HYP exceptions must reach the stub in the copy from now on. */
	ADDRESS_OF r0, stub_vector_table
	sub	r0, r0, r10
	add	r0, r0, r5
	bl	hyp_set_vector_base
4:
	ADDRESS_OF r11, image_end	@ copy end: the end of .data
	sub	r11, r11, r10
	add	r11, r11, #31
	bic	r11, r11, #31		@ len
	add	r12, r10, r11		@ source pointer, from the top down
	add	lr, r5, r11		@ destination pointer
5:	ldmdb	r12!, {r0-r3, r5, r6, r9, r11}
	stmdb	lr!, {r0-r3, r5, r6, r9, r11}
	cmp	r12, r10
	bhi	5b

	sub	r6, lr, r12		@ delta = dest - src
	mov	r0, lr
	add	r1, sp, r6		@ the copy, its BSS and its stack
	bl	clean_caches_range
	adr	r0, check_placement
	add	r0, r0, r6
	mov	pc, r0			@ restart in the copy
	.size	check_placement, . - check_placement

/*
 * fixup_and_decode: common continuation of both start paths. Rebases the
 * global offset table, clears BSS, decodes the kernel, cleans it out of the
 * caches, turns caches and MMU off and hands over.
 * In:        the start-up state (r4, r7, r8), sp = stack_top.
 * Out:       never returns: goes on at hand_over.
 * Preserved: r4 (caches_off_flag cleared), r7, r8.
 * Clobbered: every other register.
 * Mode:      SVC on the boot-loader path; the firmware's SVC or HYP on
 *            UEFI re-entry.
 */
	.global	fixup_and_decode
	.type	fixup_and_decode, %function
fixup_and_decode:
	adr	r0, fixup_record
	ldmia	r0, {r1, r2, r3, r5, r9}
	subs	r0, r0, r1		@ load offset
	beq	7f
	/* The record lies in read-only code: its bounds are adjusted in
	   registers only. */
	add	r2, r2, r0
	add	r3, r3, r0
	add	r5, r5, r0
	add	r9, r9, r0
6:	ldr	r1, [r5]
	add	r1, r1, r0
	str	r1, [r5], #4
	cmp	r5, r9
	blo	6b
7:	mov	r0, #0
	mov	r1, #0
	mov	r5, #0
	mov	r9, #0
8:	cmp	r2, r3
	stmialo	r2!, {r0, r1, r5, r9}	@ may run 12 bytes into the unused stack
	blo	8b

	tst	r4, #CACHES_OFF_FLAG
	bicne	r4, r4, #CACHES_OFF_FLAG
	blne	enable_caches

	mov	r0, r4
	mov	r1, sp			@ the heap lies directly above the stack
	add	r2, sp, #HEAP_SIZE
	mov	r3, r7
	bl	unpack_kernel

	READ_PAYLOAD_SIZE r1, r0, r2
	mov	r0, r4
	add	r1, r4, r1
	bl	clean_caches_range
	bl	disable_caches
	b	hand_over
	.size	fixup_and_decode, . - fixup_and_decode

/*
 * kernel_does_not_fit: the fatal end of a kernel, or of an image's copy,
 * that would run past 4 GiB.
 * In:        sp = stack_top.
 * Out:       never returns.
 * Preserved: nothing.
 * Clobbered: r0 and what halt_with_message uses.
 * Mode:      any.
 */
	.type	kernel_does_not_fit, %function
kernel_does_not_fit:
	adr	r0, kernel_does_not_fit_text
	b	halt_with_message
	.size	kernel_does_not_fit, . - kernel_does_not_fit
kernel_does_not_fit_text:
	.asciz	"Kernel does not fit below 4 GiB"

/*
 * image_incomplete: the fatal end of a file cut short (no end marker).
 * In:        sp = stack_top.
 * Out:       never returns.
 * Preserved: nothing.
 * Clobbered: r0 and what halt_with_message uses.
 * Mode:      SVC, MMU off.
 */
	.type	image_incomplete, %function
image_incomplete:
	adr	r0, image_incomplete_text
	b	halt_with_message
	.size	image_incomplete, . - image_incomplete
image_incomplete_text:
	.asciz	"Image file is incomplete"

	.balign	4
end_marker_value:
	.word	IMAGE_END_MARKER

	.balign	4
fixup_record:
	.word	fixup_record
	.word	bss_start
	.word	bss_end
	.word	decompressor_got
	.word	decompressor_got_end
