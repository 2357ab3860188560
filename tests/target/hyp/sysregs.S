/*
 * Accessors of the system registers the HYP tests set and inspect:
 * read_NAME() returns the register, write_NAME(value) writes it and
 * synchronises. The HYP registers are reachable in HYP mode only.
 *   In: r0 = value (write). Out: r0 = value (read). Preserved: r1-r12,
 *   sp, lr. Clobbered: nothing else. Mode: any privileged mode.
 */
#include "common/arm_registers.h"
#include "tests/common/register_routines.h"

	.syntax	unified
	.arm
	.arch	armv7-a
	.arch_extension	virt
	.text

.macro SYSREG name, reg:vararg
	cp15_read_routine	\name, \reg
	.global	write_\name
	.type	write_\name, %function
write_\name:
	cp15_write	r0, \reg
	isb_v7
	mov	pc, lr
	.size	write_\name, . - write_\name
.endm

	SYSREG	midr,     MIDR
	SYSREG	mpidr,    MPIDR
	SYSREG	id_pfr1,  ID_PFR1
	SYSREG	sctlr,    SCTLR
	SYSREG	vpidr,    VPIDR
	SYSREG	vmpidr,   VMPIDR
	SYSREG	hsctlr,   HSCTLR
	SYSREG	hcr,      HCR
	SYSREG	hdcr,     HDCR
	SYSREG	hcptr,    HCPTR
	SYSREG	hstr,     HSTR
	SYSREG	hvbar,    HVBAR
	SYSREG	icc_hsre, ICC_HSRE
	SYSREG	ich_hcr,  ICH_HCR

/*
 * read_cpsr, read_spsr: the CPSR, the SPSR of the current mode.
 *   Out: r0. Preserved: r1-r12, sp, lr. Mode: any (SPSR: not user/system).
 */
	.global	read_cpsr
	.type	read_cpsr, %function
read_cpsr:
	mrs	r0, cpsr
	mov	pc, lr
	.size	read_cpsr, . - read_cpsr

	.global	read_spsr
	.type	read_spsr, %function
read_spsr:
	mrs	r0, spsr
	mov	pc, lr
	.size	read_spsr, . - read_spsr
