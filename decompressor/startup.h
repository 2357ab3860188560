/* clang-format off */
/*
 * Constants and macros shared by the decompressor's assembly.
 */
#pragma once

#include "common/arm_registers.h"
#include "image/layout.h"

#define ANGEL_ENTER_SVC		0x17
#define ANGEL_SWI		0x123456

#define CACHES_OFF_FLAG		1
#define UEFI_MACHINE_NUMBER	0xffffffff

#define HYP_OP_SET_VECTOR_BASE	0
#define HYP_OP_BRANCH		1
#define HYP_BAD_CALL		0x0badca11

#ifdef __ASSEMBLER__

/* Instructions of the virtualization extensions inside ARMv4 code. */
.macro ENTER_VIRT
	.arch	armv7-a
	.arch_extension virt
.endm
.macro LEAVE_VIRT
	.arch	armv4
.endm

/* reg = run-time address of sym, for any distance. */
.macro ADDRESS_OF reg, sym
	ldr	\reg, .Laddr_offset\@
.Laddr_base\@:
	add	\reg, pc, \reg
	b	.Laddr_done\@
.Laddr_offset\@:
	.word	\sym - (.Laddr_base\@ + 8)
.Laddr_done\@:
.endm

/* dst = payload_size_word, read byte by byte: it has no alignment. */
.macro READ_PAYLOAD_SIZE dst, addr, tmp
	ADDRESS_OF \addr, payload_size_word
	ldrb	\dst, [\addr]
	ldrb	\tmp, [\addr, #1]
	orr	\dst, \dst, \tmp, lsl #8
	ldrb	\tmp, [\addr, #2]
	orr	\dst, \dst, \tmp, lsl #16
	ldrb	\tmp, [\addr, #3]
	orr	\dst, \dst, \tmp, lsl #24
.endm

#endif
