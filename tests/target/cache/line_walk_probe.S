/*
 * The by-line walk of v7_flush (the same macro) with an operation that
 * records each line address instead of cleaning it.
 */
#include "decompressor/cache_line_walk.h"

	.syntax	unified
	.arm
	.text

/* Stops the walk once the buffer is full: a walk that would not end. */
.macro RECORD_LINE
	cmp	r4, r5
	bhs	.Lfull
	str	r0, [r4], #4
.endm

/*
 * uint32_t record_line_walk(uint32_t start, uint32_t end, uint32_t line,
 *                           uint32_t *lines, uint32_t capacity)
 *   In:        r0 = start, r1 = end, r2 = line, r3 = lines, [sp] = capacity.
 *   Out:       r0 = the number of lines recorded, or 0xffffffff when the
 *              walk overran the capacity.
 *   Preserved: r4-r11, sp.
 *   Clobbered: r1-r3, r12, flags.
 *   Mode:      any.
 */
	.global	record_line_walk
	.type	record_line_walk, %function
record_line_walk:
	push	{r4-r6, lr}
	ldr	r5, [sp, #16]               @ capacity
	mov	r4, r3
	mov	r6, r3
	add	r5, r4, r5, lsl #2
	CACHE_LINE_WALK	r0, r1, r2, r12, RECORD_LINE
	sub	r0, r4, r6
	mov	r0, r0, lsr #2
	pop	{r4-r6, pc}
.Lfull:
	mvn	r0, #0
	pop	{r4-r6, pc}
	.size	record_line_walk, . - record_line_walk
