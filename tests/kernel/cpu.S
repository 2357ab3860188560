/*
 * Processor and semihosting accessors for the demo kernel's C++ code.
 * Only MRC encodings valid on every core are used; the HYP registers are
 * read only in HYP mode, which only cores with the virtualization
 * extensions have.
 */
#include "common/arm_registers.h"
#include "tests/common/register_routines.h"
#include "tests/common/semihosting.h"

	.syntax	unified
	.arm
	.text

/*
 * read_midr, read_sctlr, read_hsctlr, read_hvbar: one register each
 * (contract in the header).
 */
	cp15_read_routine	midr, MIDR
	cp15_read_routine	sctlr, SCTLR
	cp15_read_routine	hsctlr, HSCTLR
	cp15_read_routine	hvbar, HVBAR

/* semihost_call: one semihosting request (contract in the header). */
	semihost_call_routine

/*
 * demo_exit: end QEMU with SYS_EXIT_EXTENDED (ADP_Stopped_ApplicationExit).
 *   In:        r0 = exit code.
 *   Out:       does not return (spins if nobody answers).
 *   Preserved: nothing.
 *   Clobbered: r0, r1, sp.
 *   Mode:      any.
 */
	.global	demo_exit
	.type	demo_exit, %function
demo_exit:
	semihosting_exit
	.ltorg
	.size	demo_exit, . - demo_exit
