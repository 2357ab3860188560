// Accessors implemented in cpu.S (see the contracts there).
#pragma once

#include <stdint.h>

extern "C" {
uint32_t read_midr();
uint32_t read_sctlr();
uint32_t read_hsctlr();
uint32_t read_hvbar();
uint32_t semihost_call(uint32_t op, const void *arg);
}

namespace cpu {
constexpr uint32_t mode_mask = 0x1f;
constexpr uint32_t mode_usr = 0x10;
constexpr uint32_t mode_svc = 0x13;
constexpr uint32_t mode_hyp = 0x1a;
constexpr uint32_t cpsr_i = 1u << 7;
constexpr uint32_t cpsr_f = 1u << 6;
constexpr uint32_t ctl_m = 1u << 0;  // MMU or protection unit on
constexpr uint32_t ctl_c = 1u << 2;  // data cache on
}  // namespace cpu

namespace semihost {
constexpr uint32_t sys_write0 = 0x04;
}
