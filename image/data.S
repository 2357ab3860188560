/*
 * Start of .data: the decompressor's global offset table. Ten link-time
 * addresses that the start-up code rebases once; compiled decompressor code
 * reaches its globals through them.
 */
#include "decompressor/global_list.h"
#include "image/layout.h"

	.section .data.got, "aw"
	.balign	4
	.global	decompressor_got
	.type	decompressor_got, %object
decompressor_got:
#define GOT_WORD(entry, symbol) .word symbol;
	DECOMPRESSOR_GOT(GOT_WORD)
	.size	decompressor_got, . - decompressor_got
	.global	decompressor_got_end
decompressor_got_end:

/* The file's last word, placed by the linker script just below image_end. */
	.section .end_marker, "aw"
	.balign	4
	.global	image_end_marker
	.type	image_end_marker, %object
image_end_marker:
	.word	IMAGE_END_MARKER
	.size	image_end_marker, . - image_end_marker
