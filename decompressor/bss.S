/*
 * The decompressor's zero-initialised globals, in a fixed order. The
 * start-up code clears them before any compiled code runs.
 */
#include "decompressor/global_list.h"

	.section .bss.decompressor, "aw", %nobits
	.balign	4
#define BSS_VARIABLE(name, bytes) \
	.global name; .type name, %object; name: .space bytes; .size name, bytes;
	DECOMPRESSOR_BSS(BSS_VARIABLE)
