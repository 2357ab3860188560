/* clang-format off */
/*
 * The by-line walk of v7_flush, as a macro so that a test build can run the
 * same loop with an operation that records each line address.
 */
#pragma once

#ifdef __ASSEMBLER__

/*
 * Runs `op` (which reads the line address from \addr) once per line of
 * [\addr, \end), ascending: from \addr rounded down to a line to (\end - 1)
 * rounded down. An empty range, or one whose last line lies below its
 * first, runs nothing; the walk ends after the top line of the address
 * space without wrapping.
 * In:        \addr = start, \end = end, \line = line size (a power of
 *            two).
 * Out:       nothing.
 * Preserved: \line and every register `op` keeps.
 * Clobbered: \addr, \end, \tmp, flags.
 * Mode:      any; `op` decides.
 */
.macro CACHE_LINE_WALK addr, end, line, tmp, op:vararg
	cmp	\end, \addr
	beq	.Lwalk_done\@		@ empty, also for start = end = 0
	sub	\tmp, \line, #1
	bic	\addr, \addr, \tmp	@ first line
	sub	\end, \end, #1
	bic	\end, \end, \tmp	@ last line
	cmp	\end, \addr
	blo	.Lwalk_done\@
.Lwalk_line\@:
	\op
	cmp	\addr, \end
	add	\addr, \addr, \line
	bne	.Lwalk_line\@
.Lwalk_done\@:
.endm

#endif
