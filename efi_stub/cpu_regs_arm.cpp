#include "efi_stub/cpu_regs.h"

uint32_t read_cpsr(void)
{
    uint32_t value;
    asm volatile("mrs %0, cpsr" : "=r"(value));
    return value;
}

uint32_t read_sctlr(void)
{
    uint32_t value;
    asm volatile(CP15_READ(SCTLR) : "=r"(value));
    return value;
}

uint32_t read_hsctlr(void)
{
    uint32_t value;
    asm volatile(CP15_READ(HSCTLR) : "=r"(value));
    return value;
}

uint32_t read_id_mmfr0(void)
{
    uint32_t value;
    asm volatile(CP15_READ(ID_MMFR0) : "=r"(value));
    return value;
}
