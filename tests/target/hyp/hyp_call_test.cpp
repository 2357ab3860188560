// The hypervisor-mode stub on its own: hyp_stub_setup's effect in HYP mode
// and its absence of effect elsewhere, then the hypervisor-call interface
// as seen from SVC mode. Entered by QEMU in HYP mode (virtualization=on)
// or, without the virtualization extensions, in SVC mode.

#include "tests/target/common/target_test.h"
#include "tests/target/hyp/sysregs.h"

extern "C" {
// The stub (decompressor/hyp_stub.S).
void hyp_stub_setup(void);
uint32_t hyp_set_vector_base(uint32_t base); // r0 after the call
void hyp_branch_to(uint32_t address);
extern const uint32_t stub_vector_table[8];
// Helpers (hyp_call_helpers.S).
void drop_to_svc(void);
uint32_t call_setup_checked(void);
uint32_t test_hvc(uint32_t operation, uint32_t argument, uint32_t out[5]);
extern const uint32_t test_hvc_return[];
extern const uint32_t alt_vector_table[8];
void probe_arm(void);
void probe_read_state(void);
uint32_t thumb_probe_address(void);
extern uint32_t hyp_snapshot[10];
}

namespace {

constexpr uint32_t kBadCall = 0x0badca11;
constexpr uint32_t kAltMarker = 0xa1a1ab1e;
constexpr uint32_t kProbeArmMark = 0x0a32a32a;
constexpr uint32_t kProbeThumbMark = 0x7b1d;

constexpr uint32_t kSctlrStubSets = SCTLR_CP15BEN;
constexpr uint32_t kSctlrStubClears = SCTLR_ITD | SCTLR_SED | SCTLR_WXN | SCTLR_UWXN;

uint32_t address(const void *p)
{
    return reinterpret_cast<uint32_t>(p);
}

// HYP registers as probe_read_state records them.
struct HypState {
    uint32_t hvbar, hcr, hcptr, hstr, hsctlr, hdcr, vpidr, vmpidr, sctlr, cpsr;
};

HypState read_hyp_state_from_svc()
{
    hyp_branch_to(address(reinterpret_cast<const void *>(&probe_read_state)));
    const uint32_t *s = hyp_snapshot;
    return {s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], s[8], s[9]};
}

// Non-default values in every register hyp_stub_setup writes. Only bits
// that change nothing for the code run here are set.
struct Marks {
    uint32_t hdcr, sctlr;
};

Marks set_marks()
{
    write_hvbar(address(alt_vector_table));
    write_hcr(HCR_TWI | HCR_TSC);
    write_hcptr(HCPTR_TTA);
    write_hstr(HSTR_T15);
    write_hsctlr(read_hsctlr() | HSCTLR_I);
    // HPMN = 2 and a trap bit above it.
    write_hdcr((read_hdcr() & ~HDCR_HPMN_MASK) | HDCR_TPM | 2);
    write_sctlr((read_sctlr() & ~kSctlrStubSets) | kSctlrStubClears);
    write_vpidr(0x12345678);
    write_vmpidr(0x80000f0f);
    return {read_hdcr(), read_sctlr()};
}

void check_gic_branch_before(bool gic_sysregs)
{
    if (!gic_sysregs)
        return;
    write_ich_hcr(ICH_HCR_TC);
    expect_equal(read_ich_hcr() & ICH_HCR_TC, ICH_HCR_TC, "ICH_HCR mark set");
}

void check_gic_branch_after(bool gic_sysregs)
{
    if (!gic_sysregs) {
        // Reaching here shows ICC_HSRE and ICH_HCR were left alone: on a
        // core without them any access would have trapped.
        test_print("GIC system registers: absent\n");
        return;
    }
    test_print("GIC system registers: present\n");
    expect_equal(read_icc_hsre() & (ICC_HSRE_SRE | ICC_HSRE_ENABLE), ICC_HSRE_SRE | ICC_HSRE_ENABLE,
                 "ICC_HSRE SRE and Enable set");
    expect_equal(read_ich_hcr(), 0, "ICH_HCR cleared");
}

// In HYP mode: every register the stub owns takes its documented value.
void check_setup_in_hyp()
{
    const bool gic_sysregs = (read_id_pfr1() & ID_PFR1_GIC_MASK) != 0;
    const Marks marks = set_marks();
    expect_true((marks.hdcr & ~HDCR_HPMN_MASK) != 0, "HDCR mark above bits 4:0 stuck");
    expect_true((marks.sctlr & kSctlrStubClears) != 0, "SCTLR marks stuck");
    check_gic_branch_before(gic_sysregs);

    expect_equal(call_setup_checked(), 0, "registers changed by hyp_stub_setup in HYP");

    expect_equal(read_hvbar(), address(stub_vector_table), "HVBAR = stub_vector_table");
    expect_equal(read_hcr(), 0, "HCR");
    expect_equal(read_hcptr(), 0, "HCPTR");
    expect_equal(read_hstr(), 0, "HSTR");
    expect_equal(read_hsctlr(), 0, "HSCTLR");
    expect_equal(read_hdcr(), marks.hdcr & HDCR_HPMN_MASK, "HDCR keeps bits 4:0 only");
    expect_equal(read_sctlr(), (marks.sctlr | kSctlrStubSets) & ~kSctlrStubClears,
                 "SCTLR: CP15BEN set, ITD SED WXN UWXN clear, rest kept");
    expect_equal(read_vpidr(), read_midr(), "VPIDR = MIDR");
    expect_equal(read_vmpidr(), read_mpidr(), "VMPIDR = MPIDR");
    check_gic_branch_after(gic_sysregs);
}

// In SVC mode after leaving HYP: the call must not touch the HYP state.
void check_setup_after_drop()
{
    write_vpidr(0x12345678);
    write_hcr(HCR_TSC);
    const HypState before = {read_hvbar(),
                             read_hcr(),
                             read_hcptr(),
                             read_hstr(),
                             read_hsctlr(),
                             read_hdcr(),
                             read_vpidr(),
                             read_vmpidr(),
                             read_sctlr() | kSctlrStubClears,
                             0};
    write_sctlr(before.sctlr);
    const uint32_t sctlr_marked = read_sctlr();
    drop_to_svc();
    expect_equal(read_cpsr() & PSR_MODE_MASK, PSR_MODE_SVC, "in SVC after the drop");

    expect_equal(call_setup_checked(), 0, "registers changed by hyp_stub_setup in SVC");
    expect_equal(read_sctlr(), sctlr_marked, "SCTLR untouched outside HYP");

    const HypState after = read_hyp_state_from_svc();
    expect_equal(after.cpsr & PSR_MODE_MASK, PSR_MODE_HYP, "probe ran in HYP");
    expect_equal(after.hvbar, before.hvbar, "HVBAR untouched outside HYP");
    expect_equal(after.hcr, before.hcr, "HCR untouched outside HYP");
    expect_equal(after.hcptr, before.hcptr, "HCPTR untouched outside HYP");
    expect_equal(after.hstr, before.hstr, "HSTR untouched outside HYP");
    expect_equal(after.hsctlr, before.hsctlr, "HSCTLR untouched outside HYP");
    expect_equal(after.hdcr, before.hdcr, "HDCR untouched outside HYP");
    expect_equal(after.vpidr, before.vpidr, "VPIDR untouched outside HYP");
    expect_equal(after.vmpidr, before.vmpidr, "VMPIDR untouched outside HYP");
    expect_equal(after.sctlr, sctlr_marked, "SCTLR seen from HYP");
}

uint32_t hvbar_from_svc()
{
    return read_hyp_state_from_svc().hvbar;
}

// From SVC with the stub installed.
void check_operations()
{
    uint32_t out[5];
    const uint32_t stub = address(stub_vector_table);
    const uint32_t alt = address(alt_vector_table);

    // Operation 0: 0 back, nothing else changed, and the next call is
    // taken by the new table (whose handler puts the stub back).
    expect_equal(test_hvc(0, alt, out), 0, "operation 0 result");
    expect_equal(out[4], 0, "registers changed by operation 0");
    expect_equal(test_hvc(7, stub, out), kAltMarker, "call after operation 0 used the new table");
    expect_equal(hvbar_from_svc(), stub, "HVBAR back at the stub");
    // The same through the image's own caller.
    expect_equal(hyp_set_vector_base(alt), 0, "hyp_set_vector_base result");
    expect_equal(test_hvc(0, stub, out), kAltMarker,
                 "call after hyp_set_vector_base used the new table");

    // Any other operation: the bad-call value, no register and HVBAR kept.
    const uint32_t bad_ops[] = {2, 3, 0x80000000, 0xffffffff};
    for (uint32_t op : bad_ops) {
        expect_equal(test_hvc(op, 0xdeadbeef, out), kBadCall, "bad operation result");
        expect_equal(out[4], 0, "registers changed by a bad operation");
        expect_equal(hvbar_from_svc(), stub, "HVBAR unchanged by a bad operation");
    }

    // Operation 1: continues at the address in HYP mode with ELR_hyp and
    // SPSR_hyp as the call left them (so the routine can return itself).
    test_hvc(1, address(reinterpret_cast<const void *>(&probe_arm)), out);
    expect_equal(out[3], kProbeArmMark, "operation 1 ran the A32 routine");
    expect_equal(out[0] & PSR_MODE_MASK, PSR_MODE_HYP, "operation 1: HYP mode");
    expect_equal(out[1], address(test_hvc_return), "operation 1: ELR_hyp as the call set it");
    expect_equal(out[2] & PSR_MODE_MASK, PSR_MODE_SVC, "operation 1: SPSR_hyp of the caller");
    expect_equal(out[4] & ~0xeu, 0, "operation 1: r4-r12, sp, lr kept");

    const uint32_t thumb = thumb_probe_address();
    expect_equal(thumb & 1, 1, "Thumb routine address is odd");
    test_hvc(1, thumb, out);
    expect_equal(out[3], kProbeThumbMark, "operation 1 with an odd address ran Thumb code");
    expect_equal(out[0] & PSR_MODE_MASK, PSR_MODE_HYP, "operation 1 (Thumb): HYP mode");
    expect_equal(out[1], address(test_hvc_return), "operation 1 (Thumb): ELR_hyp");
}

// Without the virtualization extensions' HYP mode (or in any other mode):
// the call is a no-op.
void check_setup_outside_hyp()
{
    write_sctlr((read_sctlr() & ~kSctlrStubSets) | kSctlrStubClears);
    const uint32_t sctlr = read_sctlr();
    expect_equal(call_setup_checked(), 0, "registers changed by hyp_stub_setup");
    expect_equal(read_sctlr(), sctlr, "SCTLR untouched outside HYP");
}

} // namespace

int test_main(void)
{
    const uint32_t mode = entry_registers[3] & PSR_MODE_MASK;
    if (mode == PSR_MODE_HYP) {
        check_setup_in_hyp();
        check_setup_after_drop();
        check_operations();
    } else {
        test_print("entered outside HYP mode\n");
        check_setup_outside_hyp();
    }
    return test_failures();
}
