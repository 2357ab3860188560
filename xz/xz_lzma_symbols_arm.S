/*
 * The LZMA symbol loop in A32 assembly: the same algorithm as the C++ loop in
 * xz_dec_lzma2.cpp, written as one piece so that the range coder, the output
 * pointer, the state and the last distance stay in registers.
 *
 * ARMv4 instructions only (no bx, blx, clz, ldrd/strd, uxt*, movw/movt), and
 * no word access to the input or the output: every core of the cache table
 * runs it, with the MMU off too. Reads stay inside [in, in_end) and writes
 * inside [out, out_end): the input is checked at every normalisation, every
 * copy length against the output end, every distance against the
 * dictionary's start.
 *
 * uint32_t xz_lzma_symbols_arm(struct xz_lzma_loop *l)
 *   Decodes symbols until the output reaches l->out_end. Returns 1 with the
 *   record updated (in, range, code, out, state, rep0-3), or 0 for corrupt
 *   data with the record untouched.
 */
#include "xz/xz_lzma_layout.h"

	.syntax	unified
	.arm

/* Registers held across the whole loop. */
range	.req	r0
code	.req	r1
in	.req	r2
out	.req	r3
probs	.req	r4
state	.req	r5
rep0	.req	r6
/* Scratch: a tree's symbol, the probability's address and value, the bound. */
sym	.req	r7
pp	.req	r8
prob	.req	r9
bound	.req	r10

/* The frame. */
#define F_LOOP		0
#define F_IN_END	4
#define F_DICT		8
#define F_OUT_END	12
#define F_REP1		16
#define F_REP2		20
#define F_REP3		24
#define F_LIT_SHIFT	28	/* 8 - lc */
#define F_LP_MASK	32
#define F_PB_MASK	36
#define F_LITERAL	40	/* the literal tables */
#define F_LC		44
#define FRAME		48

#define RANGE_TOP	0x01000000

/* rd = rn + off for any offset below 64 KiB. */
	.macro	ADD_OFF rd, rn, off
	.if ((\off) < 256) || (((\off) & 0xff) == 0)
	add	\rd, \rn, #(\off)
	.else
	add	\rd, \rn, #((\off) & 0xff00)
	add	\rd, \rd, #((\off) & 0xff)
	.endif
	.endm

/* Range below 2^24: shift in one more input byte. The refill lies out of
   line, about one bit in eight needs it: each site's stub (subsection 1)
   hands its return address in bound to the shared refill. */
	.macro	NORMALIZE
	cmp	range, #RANGE_TOP
	blo	.Lrefill\@
.Lrefilled\@:
	.subsection 1
.Lrefill\@:
	adrl	bound, .Lrefilled\@
	b	refill
	.subsection 0
	.endm

/* One bit with the probability at pp. Leaves the bit in the carry flag
   (C set for 1); nothing after the compare touches the flags. */
	.macro	BIT
	NORMALIZE
	ldrh	prob, [pp]
	mov	bound, range, lsr #11
	mul	bound, prob, bound
	cmp	code, bound
	subhs	range, range, bound
	subhs	code, code, bound
	movlo	range, bound
	rsblo	bound, prob, #0x800
	addlo	prob, prob, bound, lsr #5
	subhs	prob, prob, prob, lsr #5
	strh	prob, [pp]
	.endm

/* One level of a bit tree at base: s = 2 s + bit. */
	.macro	TREE_BIT base, s
	add	pp, \base, \s, lsl #1
	BIT
	adc	\s, \s, \s
	.endm

/* Length coder at base (r11) for pos_state (lr): sym = length - 2. */
	.macro	LENGTH
	mov	pp, r11
	BIT
	bcs	1f
	add	r11, r11, #LZMA_LEN_LOW
	add	r11, r11, lr, lsl #4
	mov	sym, #1
	TREE_BIT r11, sym
	TREE_BIT r11, sym
	TREE_BIT r11, sym
	sub	sym, sym, #8
	b	3f
1:	add	pp, r11, #LZMA_LEN_CHOICE2
	BIT
	bcs	2f
	add	r11, r11, #LZMA_LEN_MID
	add	r11, r11, lr, lsl #4
	mov	sym, #1
	TREE_BIT r11, sym
	TREE_BIT r11, sym
	TREE_BIT r11, sym
	b	3f			@ 8 + (sym - 8)
2:	add	r11, r11, #LZMA_LEN_HIGH	@ rare enough for a loop
	mov	sym, #1
4:	TREE_BIT r11, sym
	cmp	sym, #0x100
	blo	4b
	sub	sym, sym, #(256 - 16)
3:
	.endm

	.section .text.xz_lzma_symbols_arm, "ax", %progbits
	.global	xz_lzma_symbols_arm
	.type	xz_lzma_symbols_arm, %function
xz_lzma_symbols_arm:
	stmfd	sp!, {r4-r11, lr}
	sub	sp, sp, #FRAME
	str	r0, [sp, #F_LOOP]
	mov	r12, r0
	ldr	r0, [r12, #LZMA_LOOP_IN_END]
	str	r0, [sp, #F_IN_END]
	ldr	r0, [r12, #LZMA_LOOP_DICT]
	str	r0, [sp, #F_DICT]
	ldr	r0, [r12, #LZMA_LOOP_OUT_END]
	str	r0, [sp, #F_OUT_END]
	ldr	r0, [r12, #LZMA_LOOP_REP1]
	str	r0, [sp, #F_REP1]
	ldr	r0, [r12, #LZMA_LOOP_REP2]
	str	r0, [sp, #F_REP2]
	ldr	r0, [r12, #LZMA_LOOP_REP3]
	str	r0, [sp, #F_REP3]
	ldr	r0, [r12, #LZMA_LOOP_LC]
	str	r0, [sp, #F_LC]
	rsb	r0, r0, #8
	str	r0, [sp, #F_LIT_SHIFT]
	ldr	r0, [r12, #LZMA_LOOP_LP_MASK]
	str	r0, [sp, #F_LP_MASK]
	ldr	r0, [r12, #LZMA_LOOP_PB_MASK]
	str	r0, [sp, #F_PB_MASK]
	ldr	probs, [r12, #LZMA_LOOP_PROBS]
	ADD_OFF	r0, probs, LZMA_PROBS_LITERAL
	str	r0, [sp, #F_LITERAL]
	ldr	in, [r12, #LZMA_LOOP_IN]
	ldr	range, [r12, #LZMA_LOOP_RANGE]
	ldr	code, [r12, #LZMA_LOOP_CODE]
	ldr	out, [r12, #LZMA_LOOP_OUT]
	ldr	state, [r12, #LZMA_LOOP_STATE]
	ldr	rep0, [r12, #LZMA_LOOP_REP0]

	/* At the dictionary's first byte there is no previous byte, and only
	   a literal is valid (a match would reach before the start). */
	ldr	r12, [sp, #F_DICT]
	cmp	out, r12
	bne	next_symbol
	ldr	r12, [sp, #F_OUT_END]
	cmp	out, r12
	bhs	done
	add	pp, probs, state, lsl #5	@ is_match[state][0]
	BIT
	bcs	corrupt
	mov	r11, #0
	b	literal_prev

/* ---- the symbol loop ------------------------------------------------- */
next_symbol:
	ldr	r12, [sp, #F_OUT_END]
	cmp	out, r12
	bhs	done
	ldr	r11, [sp, #F_DICT]
	ldr	r12, [sp, #F_PB_MASK]
	sub	r11, out, r11
	and	lr, r11, r12			@ pos_state, kept until the length
	add	pp, lr, state, lsl #4
	add	pp, probs, pp, lsl #1		@ is_match[state][pos_state]
	BIT
	bcs	match

/* ---- literal ---- */
	ldrb	r11, [out, #-1]
literal_prev:
	ldr	r12, [sp, #F_LIT_SHIFT]
	mov	r11, r11, lsr r12		@ prev >> (8 - lc)
	ldr	r12, [sp, #F_LP_MASK]
	cmp	r12, #0
	bne	literal_position
literal_coder:
	add	r11, r11, r11, lsl #1
	ldr	r12, [sp, #F_LITERAL]
	add	r11, r12, r11, lsl #9		@ + 0x300 counters per coder
	mov	sym, #1
	cmp	state, #7
	bhs	matched_literal
	TREE_BIT r11, sym
	TREE_BIT r11, sym
	TREE_BIT r11, sym
	TREE_BIT r11, sym
	TREE_BIT r11, sym
	TREE_BIT r11, sym
	TREE_BIT r11, sym
	TREE_BIT r11, sym
	strb	sym, [out], #1
	cmp	state, #4
	movlo	state, #0
	subhs	state, state, #3
	b	next_symbol

literal_position:				@ lp > 0: the position picks the coder too
	ldr	sym, [sp, #F_DICT]
	sub	sym, out, sym
	and	sym, sym, r12
	ldr	r12, [sp, #F_LC]
	add	r11, r11, sym, lsl r12
	b	literal_coder

/* After a match the byte at rep0 predicts the literal: while its bits and
   the decoded ones agree, a second set of counters is used (index 0x100 +
   match bit + symbol); from the first difference on, the plain tree. */
matched_literal:
	sub	r12, out, rep0
	ldrb	r12, [r12, #-1]			@ the match byte
	add	lr, r11, #0x200			@ the second set: counters 0x100 on
1:	mov	r12, r12, lsl #1
	and	prob, r12, #0x100		@ match bit in place
	add	pp, prob, sym
	add	pp, lr, pp, lsl #1
	BIT
	adc	sym, sym, sym
	cmp	sym, #0x100
	bhs	matched_literal_done
	eor	bound, sym, r12, lsr #8
	tst	bound, #1
	beq	1b
2:	TREE_BIT r11, sym			@ they differed: plain bits
	cmp	sym, #0x100
	blo	2b
matched_literal_done:
	strb	sym, [out], #1
	cmp	state, #10
	sublo	state, state, #3
	subhs	state, state, #6
	b	next_symbol

/* ---- match ---- */
match:
	add	pp, probs, #LZMA_PROBS_IS_REP
	add	pp, pp, state, lsl #1
	BIT
	bcs	rep_match

	/* A new distance: the older ones move down. */
	add	r12, sp, #F_REP1
	ldmia	r12, {r9, r11}
	stmib	r12, {r9, r11}
	str	rep0, [sp, #F_REP1]
	ADD_OFF	r11, probs, LZMA_PROBS_MATCH_LEN
	LENGTH
	cmp	state, #7
	movlo	state, #7
	movhs	state, #10

	/* Distance slot, by length class min(len - 2, 3). */
	cmp	sym, #3
	movhs	r11, #3
	movlo	r11, sym
	add	r11, probs, r11, lsl #7
	ADD_OFF	r11, r11, LZMA_PROBS_DIST_SLOT
	mov	rep0, #1
	TREE_BIT r11, rep0
	TREE_BIT r11, rep0
	TREE_BIT r11, rep0
	TREE_BIT r11, rep0
	TREE_BIT r11, rep0
	TREE_BIT r11, rep0
	sub	rep0, rep0, #64			@ slot
	cmp	rep0, #4
	blo	check_distance

	/* direct = (slot >> 1) - 1 bits below 2 | (slot & 1). */
	mov	r12, rep0			@ slot
	mov	lr, rep0, lsr #1
	sub	lr, lr, #1			@ direct
	and	rep0, rep0, #1
	orr	rep0, rep0, #2
	cmp	r12, #14
	bhs	far_distance

	/* Slots 4-13: all direct bits through dist_special + dist - slot - 1,
	   read least significant first. */
	mov	rep0, rep0, lsl lr
	sub	r11, rep0, r12
	add	r11, probs, r11, lsl #1
	ADD_OFF	r11, r11, (LZMA_PROBS_DIST_SPECIAL - 2)
	mov	r12, #1				@ tree index
	mov	lr, #1				@ the bit's place in the distance
1:	add	pp, r11, r12, lsl #1
	BIT
	adc	r12, r12, r12
	orrcs	rep0, rep0, lr
	mov	lr, lr, lsl #1
	cmp	rep0, lr, lsl #2		@ done when lr reaches 1 << direct
	bhs	1b
	b	check_distance

	/* Slots 14-63: direct - 4 bits with probability 1/2, then 4 align bits. */
far_distance:
	sub	lr, lr, #4
1:	NORMALIZE
	mov	range, range, lsr #1
	cmp	code, range
	subhs	code, code, range
	adc	rep0, rep0, rep0
	subs	lr, lr, #1
	bne	1b
	mov	rep0, rep0, lsl #4
	ADD_OFF	r11, probs, LZMA_PROBS_DIST_ALIGN
	mov	r12, #1
	TREE_BIT r11, r12
	orrcs	rep0, rep0, #1
	TREE_BIT r11, r12
	orrcs	rep0, rep0, #2
	TREE_BIT r11, r12
	orrcs	rep0, rep0, #4
	TREE_BIT r11, r12
	orrcs	rep0, rep0, #8

	/* The distance must stay inside the dictionary; this also refuses the
	   end marker (all ones), which LZMA2 does not allow. */
check_distance:
	ldr	r12, [sp, #F_DICT]
	sub	r12, out, r12
	cmp	rep0, r12
	bhs	corrupt
	b	copy

/* ---- repeated match ---- */
rep_match:					@ never at the dictionary's start
	add	pp, probs, #LZMA_PROBS_IS_REP0
	add	pp, pp, state, lsl #1
	BIT
	bcs	not_rep0
	add	pp, lr, state, lsl #4
	add	pp, probs, pp, lsl #1
	add	pp, pp, #LZMA_PROBS_IS_REP0_LONG
	BIT
	bcs	rep_length
	/* One byte from rep0. */
	cmp	state, #7
	movlo	state, #9
	movhs	state, #11
	sub	r12, out, rep0
	ldrb	r12, [r12, #-1]
	strb	r12, [out], #1
	b	next_symbol

not_rep0:
	add	pp, probs, #LZMA_PROBS_IS_REP1
	add	pp, pp, state, lsl #1
	BIT
	bcs	not_rep1
	ldr	r12, [sp, #F_REP1]		@ rep1 <-> rep0
	str	rep0, [sp, #F_REP1]
	mov	rep0, r12
	b	rep_length
not_rep1:
	add	pp, probs, #LZMA_PROBS_IS_REP2
	add	pp, pp, state, lsl #1
	BIT
	bcs	not_rep2
	ldr	r12, [sp, #F_REP2]		@ rep2 to the front
	ldr	r11, [sp, #F_REP1]
	str	r11, [sp, #F_REP2]
	str	rep0, [sp, #F_REP1]
	mov	rep0, r12
	b	rep_length
not_rep2:
	add	r12, sp, #F_REP1		@ rep3 to the front
	ldmia	r12, {r9, r10, r11}
	stmib	r12, {r9, r10}
	str	rep0, [sp, #F_REP1]
	mov	rep0, r11

rep_length:
	ADD_OFF	r11, probs, LZMA_PROBS_REP_LEN
	LENGTH
	cmp	state, #7
	movlo	state, #8
	movhs	state, #11

/* ---- copy sym + 2 bytes from rep0 + 1 back ---- */
copy:
	ldr	r12, [sp, #F_OUT_END]
	add	sym, sym, #2
	sub	r12, r12, out
	cmp	sym, r12
	bhi	corrupt
	sub	r11, out, rep0
	sub	r11, r11, #1
	/* Byte by byte, in order: an overlapping copy reads what it has just
	   written. The first two bytes always exist; then pairs. */
	ldrb	r12, [r11], #1
	strb	r12, [out], #1
	ldrb	r12, [r11], #1
	strb	r12, [out], #1
	subs	sym, sym, #2
	beq	next_symbol
	tst	sym, #1
	beq	1f
	ldrb	r12, [r11], #1
	strb	r12, [out], #1
	subs	sym, sym, #1
	beq	next_symbol
1:	ldrb	r12, [r11], #1
	strb	r12, [out], #1
	ldrb	r12, [r11], #1
	strb	r12, [out], #1
	subs	sym, sym, #2
	bne	1b
	b	next_symbol

/* ---- ends ---- */
done:
	ldr	r12, [sp, #F_LOOP]
	str	in, [r12, #LZMA_LOOP_IN]
	str	range, [r12, #LZMA_LOOP_RANGE]
	str	code, [r12, #LZMA_LOOP_CODE]
	str	out, [r12, #LZMA_LOOP_OUT]
	str	state, [r12, #LZMA_LOOP_STATE]
	str	rep0, [r12, #LZMA_LOOP_REP0]
	ldr	r0, [sp, #F_REP1]
	str	r0, [r12, #LZMA_LOOP_REP1]
	ldr	r0, [sp, #F_REP2]
	str	r0, [r12, #LZMA_LOOP_REP2]
	ldr	r0, [sp, #F_REP3]
	str	r0, [r12, #LZMA_LOOP_REP3]
	mov	r0, #1
	add	sp, sp, #FRAME
	ldmfd	sp!, {r4-r11, pc}

/* The refill for NORMALIZE: returns to bound; uses prob. */
refill:
	ldr	prob, [sp, #F_IN_END]
	cmp	in, prob
	bhs	corrupt
	ldrb	prob, [in], #1
	mov	range, range, lsl #8
	orr	code, prob, code, lsl #8
	mov	pc, bound

corrupt:
	mov	r0, #0
	add	sp, sp, #FRAME
	ldmfd	sp!, {r4-r11, pc}
	.size	xz_lzma_symbols_arm, . - xz_lzma_symbols_arm
