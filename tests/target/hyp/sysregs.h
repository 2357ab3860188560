// System-register accessors of the HYP tests (sysregs.S) and the bits
// they look at.
#pragma once

#include <stdint.h>

#define TEST_SYSREG(name)          \
    uint32_t read_##name(void);    \
    void write_##name(uint32_t value);

extern "C" {
TEST_SYSREG(midr)
TEST_SYSREG(mpidr)
TEST_SYSREG(id_pfr1)
TEST_SYSREG(sctlr)
TEST_SYSREG(vpidr)
TEST_SYSREG(vmpidr)
TEST_SYSREG(hsctlr)
TEST_SYSREG(hcr)
TEST_SYSREG(hdcr)
TEST_SYSREG(hcptr)
TEST_SYSREG(hstr)
TEST_SYSREG(hvbar)
TEST_SYSREG(icc_hsre)
TEST_SYSREG(ich_hcr)
uint32_t read_cpsr(void);
// SPSR of the current mode.
uint32_t read_spsr(void);
}

#undef TEST_SYSREG

namespace psr {
constexpr uint32_t mode_mask = 0x1f;
constexpr uint32_t svc = 0x13;
constexpr uint32_t hyp = 0x1a;
constexpr uint32_t f = 1u << 6;
constexpr uint32_t i = 1u << 7;
constexpr uint32_t a = 1u << 8;
} // namespace psr

namespace ctl {
constexpr uint32_t m = 1u << 0;
constexpr uint32_t c = 1u << 2;
constexpr uint32_t cp15ben = 1u << 5;
constexpr uint32_t itd = 1u << 7;
constexpr uint32_t sed = 1u << 8;
constexpr uint32_t i = 1u << 12;
constexpr uint32_t wxn = 1u << 19;
constexpr uint32_t uwxn = 1u << 20;
constexpr uint32_t te = 1u << 30;
} // namespace ctl
