/*
 * Answers the stub's register reads from the global fake_cpu, whose fields tests assign
 * beforehand.
 */
#include "fake_cpu_regs.h"

#include "efi_stub/cpu_regs.h"

fake_cpu_registers fake_cpu;

uint32_t read_cpsr(void)
{
    return fake_cpu.cpsr;
}
uint32_t read_sctlr(void)
{
    return fake_cpu.sctlr;
}
uint32_t read_hsctlr(void)
{
    return fake_cpu.hsctlr;
}
uint32_t read_id_mmfr0(void)
{
    return fake_cpu.id_mmfr0;
}
