// The demo kernel's report: what it received and what it can check itself.
// Each line starts with "demo kernel: " and holds key=value facts.

#include <stdint.h>

#include "tests/kernel/chosen.h"
#include "tests/kernel/console.h"
#include "tests/kernel/cpu.h"

namespace {

// Built on the stack by entry.S, in this order.
struct EntryState {
    // The assembly code fills these words by position, so a change of order or size here must be
    // made in entry.S as well.
    uint32_t r0, r1, r2;
    uint32_t cpsr;
    uint32_t entry;
    uint32_t crc_got;
    uint32_t size;
    uint32_t crc_expected;
};

const char *mode_name(uint32_t mode)
{
    switch (mode) {
    case 0x10: return "usr";
    case 0x11: return "fiq";
    case 0x12: return "irq";
    case 0x13: return "svc";
    case 0x16: return "mon";
    case 0x17: return "abt";
    case 0x1a: return "hyp";
    case 0x1b: return "und";
    case 0x1f: return "sys";
    // For a mode without a name the caller prints the number instead.
    default: return nullptr;
    }
}

// A flattened device tree starts with 0xd00dfeed, big-endian. The pointer
// is read only when it is a plausible word address.
bool points_to_tree(uint32_t r2)
{
    if (r2 == 0 || (r2 & 3) != 0)
        return false;
    // Comparing single bytes makes the test independent of the processor's byte order.
    const auto *p = reinterpret_cast<const volatile uint8_t *>(r2);
    return p[0] == 0xd0 && p[1] == 0x0d && p[2] == 0xfe && p[3] == 0xed;
}

// ctl is SCTLR or HSCTLR: M and C are the same bits in both.
void line_bits(Console &out, const char *name_m, const char *name_c, uint32_t ctl)
{
    // The line is left open so that the caller can add more facts, as the hvbar value does; the
    // caller must end it.
    out.begin_line();
    out.put(name_m);
    out.put((ctl & SCTLR_M) ? "1 " : "0 ");
    out.put(name_c);
    out.put((ctl & SCTLR_C) ? "1" : "0");
}

} // namespace

// Prints every fact even after a failed check, so one run shows all of them; pass only collects
// the verdict, which is returned as 0 for pass and 1 for fail.
extern "C" uint32_t demo_main(const EntryState *s)
{
    const uint32_t mode = s->cpsr & PSR_MODE_MASK;
    // User mode cannot read the coprocessor registers.
    const bool privileged = mode != PSR_MODE_USR;
    // Without the privilege to read it, midr stays 0 and choose_uart picks no UART, so the report
    // goes out through semihosting.
    const uint32_t midr = privileged ? read_midr() : 0;
    const UartChoice uart = choose_uart(privileged, midr, s->entry);
    Console out(uart);
    bool pass = true;

    out.begin_line();
    out.put("r0=");
    out.put_hex(s->r0);
    out.put(" r1=");
    out.put_hex(s->r1);
    out.put(" r2=");
    out.put_hex(s->r2);
    out.end_line();
    // The ARM boot protocol requires r0 to be 0 at kernel entry.
    pass &= s->r0 == 0;

    out.begin_line();
    out.put("pc=");
    out.put_hex(s->entry);
    out.end_line();

    out.begin_line();
    out.put("mode=");
    const char *name = mode_name(mode);
    if (name) {
        out.put(name);
    } else {
        out.put_hex(mode);
    }
    out.end_line();
    const bool hyp = mode == PSR_MODE_HYP;
    // Only hyp and svc are accepted as entry modes; any other fails the run but is still reported.
    pass &= hyp || mode == PSR_MODE_SVC;

    const bool irq_masked = s->cpsr & PSR_I;
    const bool fiq_masked = s->cpsr & PSR_F;
    out.begin_line();
    out.put(irq_masked ? "irq=masked" : "irq=unmasked");
    out.put(fiq_masked ? " fiq=masked" : " fiq=unmasked");
    out.end_line();
    // Interrupt masks are judged for svc entry only; in hyp mode they are just printed.
    if (!hyp)
        pass &= irq_masked && fiq_masked;

    if (privileged) {
        const uint32_t sctlr = read_sctlr();
        line_bits(out, "sctlr.m=", "sctlr.c=", sctlr);
        out.end_line();
        // Entered in hyp mode, the kernel runs under HSCTLR, so SCTLR is printed for information
        // and the MMU and cache bits are judged in HSCTLR below.
        if (!hyp)
            pass &= (sctlr & (SCTLR_M | SCTLR_C)) == 0;
    } else {
        out.begin_line();
        out.put("sctlr.m=unknown sctlr.c=unknown");
        out.end_line();
        pass = false;
    }

    // HSCTLR and HVBAR are accessible here only because the mode is hyp; reading them from svc
    // would be an undefined instruction.
    if (hyp) {
        const uint32_t hsctlr = read_hsctlr();
        line_bits(out, "hsctlr.m=", "hsctlr.c=", hsctlr);
        out.put(" hvbar=");
        out.put_hex(read_hvbar());
        out.end_line();
        pass &= (hsctlr & (HSCTLR_M | HSCTLR_C)) == 0;
    }

    out.begin_line();
    const bool tree = points_to_tree(s->r2);
    out.put(tree ? "dtb=yes" : "dtb=no");
    out.end_line();
    // Adds lines to the report but has no influence on the result.
    if (tree)
        report_chosen(out, reinterpret_cast<const uint8_t *>(s->r2));

    out.begin_line();
    out.put("midr=");
    out.put_hex(midr);
    out.end_line();

    out.begin_line();
    // Names the channel that carries this very output, so a log shows which machine choose_uart
    // settled on.
    if (uart.kind == UartKind::none) {
        out.put("output=semihosting");
    } else {
        out.put(uart.kind == UartKind::pl011    ? "output=pl011@"
                : uart.kind == UartKind::sa1100 ? "output=sa1100@"
                                                : "output=16550@");
        out.put_hex(uart.base);
    }
    out.end_line();

    out.begin_line();
    out.put("size=");
    out.put_hex(s->size);
    out.end_line();

    out.begin_line();
    // Both values were put into the state before this function ran; they are only compared here,
    // and both are printed when they differ.
    if (s->crc_got == s->crc_expected) {
        out.put("crc=ok");
    } else {
        out.put("crc=bad expected=");
        out.put_hex(s->crc_expected);
        out.put(" got=");
        out.put_hex(s->crc_got);
        pass = false;
    }
    out.end_line();

    out.begin_line();
    out.put(pass ? "result=pass" : "result=fail");
    out.end_line();
    return pass ? 0 : 1;
}
