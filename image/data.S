/*
 * Start of .data: the decompressor's global offset table. Ten link-time
 * addresses that the start-up code rebases once; compiled decompressor code
 * reaches its globals through them.
 */
#include "image/end_marker.h"

	.section .data.got, "aw"
	.balign	4
	.global	decompressor_got
decompressor_got:
	.word	payload_end
	.word	heap_next
	.word	payload_start
	.word	heap_live_count
	.word	crc32_table
	.word	heap_limit
	.word	halt_with_message
	.word	kernel_dest
	.word	machine_number
	.word	heap_start
	.global	decompressor_got_end
decompressor_got_end:

/* The file's last word, placed by the linker script just below image_end. */
	.section .end_marker, "aw"
	.balign	4
	.global	image_end_marker
image_end_marker:
	.word	IMAGE_END_MARKER
