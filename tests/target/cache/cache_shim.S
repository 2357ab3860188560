/*
 * Calls the cache operations, whose register contract is not the
 * procedure-call standard, from C++: sets r4 and the range, fills the other
 * registers with markers, and records every register, the CPSR and the
 * SPSR afterwards (see CacheCall in cache_test.h).
 */
	.syntax	unified
	.arm
	.text

#define CALL_KERNEL_DEST 0
#define CALL_START       4
#define CALL_END         8
#define CALL_SPSR_IN     12
#define CALL_SP_BEFORE   16
#define CALL_CPSR_BEFORE 20
#define CALL_REGS        24    /* r0-r12 */
#define CALL_SP_AFTER    76
#define CALL_CPSR_AFTER  80
#define CALL_SPSR_AFTER  84
#define CALL_RETURN      88    /* where the operation returns to */

/*
 * cache_call: one operation under its register contract.
 *   In:        r0 = CacheCall record, r1 = enable_caches, disable_caches or
 *              clean_caches_range.
 *   Out:       the record filled in.
 *   Preserved: r4-r11, sp, the SPSR.
 *   Clobbered: r0-r3, r12, flags, and what the operation changes.
 *   Mode:      SVC (any mode with an SPSR).
 */
	.global	cache_call
	.type	cache_call, %function
cache_call:
	push	{r4-r11, lr}
	mrs	r2, spsr
	push	{r2}
	mov	r8, r0                      @ the contract keeps r8
	mov	r12, r1
	ldr	r2, [r8, #CALL_SPSR_IN]
	msr	spsr_cxsf, r2
	str	sp, [r8, #CALL_SP_BEFORE]
	mrs	r2, cpsr
	str	r2, [r8, #CALL_CPSR_BEFORE]
	ldr	r4, [r8, #CALL_KERNEL_DEST]
	ldr	r0, [r8, #CALL_START]
	ldr	r1, [r8, #CALL_END]
	ldr	r3, =0xc0de0003
	ldr	r5, =0xc0de0005
	ldr	r6, =0xc0de0006
	ldr	r7, =0xc0de0007
	ldr	r9, =0xc0de0009
	ldr	r10, =0xc0de000a
	ldr	r11, =0xc0de000b
	adr	lr, 1f
	str	lr, [r8, #CALL_RETURN]
	ldr	r2, =0xc0de0002
	mov	pc, r12
1:	add	lr, r8, #CALL_REGS
	stmia	lr, {r0-r12}
	str	sp, [r8, #CALL_SP_AFTER]
	mrs	r0, cpsr
	str	r0, [r8, #CALL_CPSR_AFTER]
	mrs	r0, spsr
	str	r0, [r8, #CALL_SPSR_AFTER]
	pop	{r2}
	msr	spsr_cxsf, r2
	pop	{r4-r11, pc}
	.ltorg
	.size	cache_call, . - cache_call

/*
 * uint32_t row_address_for_midr(uint32_t midr): cache_row_for_midr's r10.
 *   In:        r0 = MIDR value.
 *   Out:       r0 = address of the row the search takes.
 *   Preserved: r1, r2, r4-r11, sp.
 *   Clobbered: r3, r12, flags.
 *   Mode:      any.
 */
	.global	row_address_for_midr
	.type	row_address_for_midr, %function
row_address_for_midr:
	push	{r4-r11, lr}
	mov	r9, r0
	bl	cache_row_for_midr
	mov	r0, r10
	pop	{r4-r11, pc}
	.size	row_address_for_midr, . - row_address_for_midr

/*
 * uint32_t call_build_section_map(uint32_t kernel_dest, uint32_t attributes,
 *                                 uint32_t routine): the table address.
 * routine is build_section_map, or a copy of it elsewhere.
 *   In:        r0 = kernel_dest, r1 = attributes, r2 = routine.
 *   Out:       r0 = the table address build_section_map returns.
 *   Preserved: r4-r11, sp.
 *   Clobbered: r1-r3, r12, flags.
 *   Mode:      any, MMU off.
 */
	.global	call_build_section_map
	.type	call_build_section_map, %function
call_build_section_map:
	push	{r4-r11, lr}
	mov	r4, r0
	mov	r12, r2
	mov	lr, pc
	mov	pc, r12
	pop	{r4-r11, pc}
	.size	call_build_section_map, . - call_build_section_map
