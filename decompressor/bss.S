/*
 * The decompressor's zero-initialised globals, in a fixed order. The
 * start-up code clears them before any compiled code runs.
 */
#include "decompressor/global_list.h"

	.section .bss.decompressor, "aw", %nobits
	.balign	4
#define BSS_VARIABLE(name, size) .global name; name: .space size;
	DECOMPRESSOR_BSS(BSS_VARIABLE)
