// Processor registers as host tests of the stub want them read.
#pragma once

#include <stdint.h>

struct fake_cpu_registers {
    uint32_t cpsr = 0x600001d3; // SVC, A/I/F masked
    uint32_t sctlr = 0x00c50879;
    uint32_t hsctlr = 0;
    uint32_t id_mmfr0 = 0x10201105; // VMSA 5: long descriptors
};

extern fake_cpu_registers fake_cpu;
