/*
 * Routes the exception vectors to a reporter that prints the kind of fault, its address and the
 * fault registers, then ends the program. The vector table goes where the core can find it,
 * through VBAR or at address 0, and alignment checking is switched on only after that, so its
 * first fault already meets the table.
 */
#include "tests/target/common/fault_report.h"

#include "common/arm_registers.h"
#include "tests/target/common/target_test.h"

extern "C" {
void fault_entry_undefined();
void fault_entry_prefetch();
void fault_entry_data();
void fault_entry_other();
[[noreturn]] void report_fault(uint32_t kind, uint32_t address);
}

namespace {

// In A32 state pc reads as the instruction's address plus 8, so each slot loads the word 32 bytes
// after itself: slot 4 at 0x10 reads 0x30, which is table[12].
constexpr uint32_t kLoadPcFromTable = 0xe59ff018; // ldr pc, [pc, #24]

// Eight instructions, then the eight addresses they load. VBAR has no low five bits, hence the
// 32-byte alignment.
alignas(32) uint32_t vector_table[16];

} // namespace

extern "C" void report_fault(uint32_t kind, uint32_t address)
{
    uint32_t status, fault_address;
    asm volatile(CP15_READ(DFSR) : "=r"(status));
    asm volatile(CP15_READ(DFAR) : "=r"(fault_address));
    test_print("FAIL: ");
    test_print(kind == 1   ? "undefined instruction"
               : kind == 2 ? "prefetch abort"
               : kind == 3 ? "data abort"
                           : "exception");
    test_print(" at ");
    test_print_hex(address);
    test_print(" (fault status ");
    test_print_hex(status);
    test_print(", address ");
    test_print_hex(fault_address);
    test_print(")\n");
    test_exit(125);
}

void install_fault_report()
{
    uint32_t midr, sctlr;
    asm volatile(CP15_READ(MIDR) : "=r"(midr));
    const bool has_vbar = (midr & MIDR_ARCH_MASK) == MIDR_ARCH_CPUID;
    uint32_t *table = vector_table;
    if (!has_vbar) // hidden from the compiler: a store to address 0 is meant
        asm volatile("mov %0, #0" : "=r"(table));

    // One by one: each address is computed where the program runs, which a
    // table of pointers in the file would not be.
    for (uint32_t i = 0; i < 8; i++) {
        table[i] = kLoadPcFromTable;
        table[8 + i] = reinterpret_cast<uint32_t>(&fault_entry_other);
    }
    // Slots 1, 3 and 4 are the architecture's undefined-instruction, prefetch-abort and data-abort
    // vectors; these stores replace the loop's default and so must follow it.
    table[8 + 1] = reinterpret_cast<uint32_t>(&fault_entry_undefined);
    table[8 + 3] = reinterpret_cast<uint32_t>(&fault_entry_prefetch);
    table[8 + 4] = reinterpret_cast<uint32_t>(&fault_entry_data);
    if (has_vbar)
        asm volatile(CP15_WRITE(VBAR)::"r"(table));
    asm volatile(CP15_READ(SCTLR) : "=r"(sctlr));
    // With V set the core would take its vectors from 0xffff0000 and use neither table location.
    sctlr &= ~SCTLR_V;
    asm volatile(CP15_WRITE(SCTLR)::"r"(sctlr) : "memory");
}

void enable_alignment_faults()
{
    install_fault_report();
    uint32_t sctlr;
    asm volatile(CP15_READ(SCTLR) : "=r"(sctlr));
    sctlr |= SCTLR_A;
    asm volatile(CP15_WRITE(SCTLR)::"r"(sctlr) : "memory");
}
