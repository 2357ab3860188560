/*
 * The decompressor's zero-initialised globals, in a fixed order. The
 * start-up code clears them before any compiled code runs.
 */
	.section .bss.decompressor, "aw", %nobits
	.balign	4
	.global	heap_limit, heap_start, kernel_dest, machine_number
	.global	crc32_table, heap_live_count, heap_next
heap_limit:		.space	4
heap_start:		.space	4
kernel_dest:		.space	4
machine_number:		.space	4
crc32_table:		.space	1024
heap_live_count:	.space	4
heap_next:		.space	4
