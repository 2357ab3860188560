// Helpers of the cache-operation target tests: calling the operations
// under their register contract, CP15 access, and the checks every class
// shares.
#pragma once

#include "tests/target/common/target_test.h"

#include <stddef.h>
#include <stdint.h>

extern "C" {
// One call of an operation and the machine state after it.
struct CacheCall {
    uint32_t kernel_dest;    // r4
    uint32_t start, end;     // r0, r1 (clean_caches_range)
    uint32_t spsr_in;        // SPSR during the call
    uint32_t sp_before, cpsr_before;
    uint32_t regs[13];       // r0-r12 after the call
    uint32_t sp_after, cpsr_after, spsr_after;
    uint32_t return_address; // lr given to the operation
};
static_assert(offsetof(CacheCall, regs) == 24 && offsetof(CacheCall, return_address) == 88);

void cache_call(CacheCall *call, void (*operation)(void));
uint32_t row_address_for_midr(uint32_t midr);
uint32_t call_build_section_map(uint32_t kernel_dest, uint32_t attributes, uintptr_t routine);
uint32_t record_line_walk(uint32_t start, uint32_t end, uint32_t line, uint32_t *lines, uint32_t capacity);

void enable_caches(void);
void disable_caches(void);
void clean_caches_range(void);
void build_section_map(void);
extern const uint32_t cpu_cache_ops_table[];
extern char image_base[];
extern char test_program_end[];
}

// Markers cache_call leaves in the registers the routines may change.
constexpr uint32_t kMarker = 0xc0de0000;

namespace cp15 {
#define CP15_ACCESSOR(name, crn, crm, opc2)                                          \
    inline uint32_t read_##name()                                                    \
    {                                                                                \
        uint32_t v;                                                                  \
        asm volatile("mrc p15, 0, %0, " #crn ", " #crm ", " #opc2 : "=r"(v));        \
        return v;                                                                    \
    }                                                                                \
    inline void write_##name(uint32_t v)                                             \
    {                                                                                \
        asm volatile("mcr p15, 0, %0, " #crn ", " #crm ", " #opc2 ::"r"(v) : "memory"); \
    }
CP15_ACCESSOR(midr, c0, c0, 0)
CP15_ACCESSOR(ctr, c0, c0, 1)
CP15_ACCESSOR(id_mmfr0, c0, c1, 4)
CP15_ACCESSOR(control, c1, c0, 0)
CP15_ACCESSOR(ttbr0, c2, c0, 0)
CP15_ACCESSOR(ttbcr, c2, c0, 2)
CP15_ACCESSOR(dacr, c3, c0, 0)
// Protection unit of the ARM940T kind.
CP15_ACCESSOR(data_cacheable, c2, c0, 0)
CP15_ACCESSOR(insn_cacheable, c2, c0, 1)
CP15_ACCESSOR(bufferable, c3, c0, 0)
CP15_ACCESSOR(data_access, c5, c0, 0)
CP15_ACCESSOR(insn_access, c5, c0, 1)
CP15_ACCESSOR(region7, c6, c7, 0)
#undef CP15_ACCESSOR
} // namespace cp15

namespace cr {
constexpr uint32_t M = 1u << 0, A = 1u << 1, C = 1u << 2, W = 1u << 3, P = 1u << 4, D = 1u << 5;
constexpr uint32_t I = 1u << 12, RR = 1u << 14, U = 1u << 22, TRE = 1u << 28;
} // namespace cr

constexpr uint32_t kCachesOffFlag = 1;

// RAM base of a program that QEMU's -kernel loaded at RAM base + 0x10000.
uint32_t ram_base();
// 1-based row of cpu_cache_ops_table that the search takes for midr.
uint32_t row_for_midr(uint32_t midr);
// Fails unless the running core's row is one of rows (0-terminated).
bool expect_core_row(const uint32_t *rows, const char *program);

// Runs an operation through cache_call and checks the register contract:
// r4, r7, r8, sp, mode and masks and SPSR kept; r6 too for disable/clean.
CacheCall run_operation(void (*operation)(void), uint32_t kernel_dest, uint32_t start = 0, uint32_t end = 0);

// Writes a pattern with the caches on, cleans it, turns the caches off and
// reads it back; checks the control bits disable clears and keeps.
void check_clean_and_disable(uint32_t kernel_dest, uint32_t off_clears);

// With caches_off_flag set the flush routine must not start its data-cache
// work: r0, r1 and r5 keep their values, r3 the dispatcher's (the row's id
// mask) and, unless the routine has steps that always run, r2 too (the
// return address the dispatcher keeps there).
void check_flagged_clean_skips_work(uint32_t kernel_dest, bool has_always_steps);

void expect_bits(uint32_t value, uint32_t set, uint32_t clear, const char *what);
