// Accessors implemented in cpu.S (see the contracts there).
#pragma once

#include "common/arm_registers.h"

#include <stdint.h>

extern "C" {
uint32_t read_midr();
uint32_t read_sctlr();
uint32_t read_hsctlr();
uint32_t read_hvbar();
uint32_t semihost_call(uint32_t op, const void *arg);
}
