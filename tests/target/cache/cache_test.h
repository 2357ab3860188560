// Helpers of the cache-operation target tests: calling the operations
// under their register contract, CP15 access, and the checks every class
// shares.
#pragma once

#include "common/arm_registers.h"
#include "decompressor/cache_rows.h"
#include "image/layout.h"
#include "tests/target/common/target_test.h"

#include <stddef.h>
#include <stdint.h>

extern "C" {
// One call of an operation and the machine state after it.
struct CacheCall {
    uint32_t kernel_dest; // r4
    uint32_t start, end;  // r0, r1 (clean_caches_range)
    uint32_t spsr_in;     // SPSR during the call
    uint32_t sp_before, cpsr_before;
    uint32_t regs[13]; // r0-r12 after the call
    uint32_t sp_after, cpsr_after, spsr_after;
    uint32_t return_address; // lr given to the operation
};
static_assert(offsetof(CacheCall, regs) == 24 && offsetof(CacheCall, return_address) == 88);

void cache_call(CacheCall *call, void (*operation)(void));
uint32_t row_address_for_midr(uint32_t midr);
uint32_t call_build_section_map(uint32_t kernel_dest, uint32_t attributes, uintptr_t routine);
uint32_t record_line_walk(uint32_t start, uint32_t end, uint32_t line, uint32_t *lines,
                          uint32_t capacity);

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
#define CP15_ACCESSOR(name, reg)                                                                   \
    inline uint32_t read_##name()                                                                  \
    {                                                                                              \
        uint32_t v;                                                                                \
        asm volatile(CP15_READ(reg) : "=r"(v));                                                    \
        return v;                                                                                  \
    }                                                                                              \
    inline void write_##name(uint32_t v)                                                           \
    {                                                                                              \
        asm volatile(CP15_WRITE(reg)::"r"(v) : "memory");                                          \
    }
CP15_ACCESSOR(midr, MIDR)
CP15_ACCESSOR(ctr, CTR)
CP15_ACCESSOR(id_mmfr0, ID_MMFR0)
CP15_ACCESSOR(control, SCTLR)
CP15_ACCESSOR(ttbr0, TTBR0)
CP15_ACCESSOR(ttbcr, TTBCR)
CP15_ACCESSOR(dacr, DACR)
CP15_ACCESSOR(data_cacheable, PU_CACHEABLE_DATA)
CP15_ACCESSOR(insn_cacheable, PU_CACHEABLE_INSN)
CP15_ACCESSOR(bufferable, PU_BUFFERABLE)
CP15_ACCESSOR(data_access, PU_ACCESS_DATA)
CP15_ACCESSOR(insn_access, PU_ACCESS_INSN)
CP15_ACCESSOR(region7, PU_REGION7_DATA)
#undef CP15_ACCESSOR
} // namespace cp15

// The rows of cpu_cache_ops_table by name, numbered from 1 in the
// dispatcher's order; none ends a list of rows.
namespace cache_row {
enum Row : uint32_t {
    none,
#define CPU_CACHE_ROW(name, ...) name,
    CPU_CACHE_ROWS
#undef CPU_CACHE_ROW
};
} // namespace cache_row

constexpr uint32_t kCachesOffFlag = 1;
// section_map: one word per MiB, filling the room below kernel_dest.
constexpr uint32_t kSectionMapEntries = TRANSLATION_TABLE_ROOM / 4;

// RAM base of a program that QEMU's -kernel loaded at RAM base + 0x10000.
uint32_t ram_base();
// The row of cpu_cache_ops_table that the search takes for midr.
cache_row::Row row_for_midr(uint32_t midr);
// Fails unless the running core's row is one of rows (ended by none).
bool expect_core_row(const cache_row::Row *rows, const char *program);

// Runs an operation through cache_call and checks the register contract:
// r4, r7, r8, sp, mode and masks and SPSR kept; r6 too for disable/clean.
CacheCall run_operation(void (*operation)(void), uint32_t kernel_dest, uint32_t start = 0,
                        uint32_t end = 0);

// Writes a pattern with the caches on, cleans it, turns the caches off and
// reads it back; checks the control bits disable clears and keeps.
void check_clean_and_disable(uint32_t kernel_dest, uint32_t off_clears);

// With caches_off_flag set the flush routine must not start its data-cache
// work: r0, r1 and r5 keep their values, r3 the dispatcher's (the row's id
// mask) and, unless the routine has steps that always run, r2 too (the
// return address the dispatcher keeps there).
void check_flagged_clean_skips_work(uint32_t kernel_dest, bool has_always_steps);

void expect_bits(uint32_t value, uint32_t set, uint32_t clear, const char *what);
