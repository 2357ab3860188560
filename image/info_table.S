/*
 * The image extension table for boot loaders: records of words {length in
 * words, tag, values}, ended by a zero word. The image itself never reads it.
 */
#include "image/layout.h"

	.section .rodata.image_info_table, "a"
	.balign	4
	.global	image_info_table
	.type	image_info_table, %object
image_info_table:
	.word	6
	.ascii	"KDSZ"
	.word	payload_size_word	/* size_word_offset */
	.word	KERNEL_BSS_EXTENT	/* the kernel's BSS beyond its decoded size */
	.word	KERNEL_LOAD_OFFSET
	.word	HEAP_SIZE
	.word	0
	.size	image_info_table, . - image_info_table
