// The kernel of the re-entry image: checks the machine state that
// uefi_reentry hands over against the case the harness (reentry_setup.cpp)
// left in the mailbox, and ends QEMU with the number of failed checks.

#include "tests/target/common/target_test.h"
#include "tests/target/hyp/reentry_mailbox.h"
#include "tests/target/hyp/sysregs.h"

extern "C" void test_entry(void);

namespace {

using namespace reentry;

constexpr uint32_t kHcrTsc = 1u << 19;

bool section_map_room_untouched()
{
    const auto *sm = reinterpret_cast<const volatile uint32_t *>(kSectionMapStart);
    for (uint32_t i = 0; i < kSectionMapWords; i++)
        if (sm[i] != kSectionMapPattern)
            return false;
    return true;
}

void check_hyp_entry(const volatile Mailbox *mb)
{
    const uint32_t hsctlr = read_hsctlr();
    expect_equal(hsctlr & (ctl::m | ctl::c), 0, "HSCTLR M and C clear");
    expect_equal(read_hvbar(), mb->handover_vectors, "HVBAR = handover_vectors");
    const uint32_t from = read_spsr() & psr::mode_mask;
    if (mb->mmu_on) {
        // Stayed in HYP: the hand-over's call came from HYP (slot 2), on
        // the firmware's HSCTLR with TE cleared; no stub, no own caches.
        expect_equal(from, psr::hyp, "hypervisor call made in HYP mode");
        expect_equal(hsctlr, mb->hsctlr & ~(ctl::te | ctl::m | ctl::c),
                     "HSCTLR: the firmware's, TE, M and C cleared");
        expect_equal(read_hcr(), kHcrTsc, "HCR as the firmware left it");
        expect_true(section_map_room_untouched(), "caches_off_flag stayed clear");
    } else {
        // The stub ran, the image dropped to SVC and came back (slot 5).
        expect_equal(from, psr::svc, "hypervisor call made from SVC mode");
        expect_equal(hsctlr, 0, "HSCTLR all clear (stub)");
        expect_equal(read_hcr(), 0, "HCR cleared (stub)");
        expect_true(!section_map_room_untouched(), "caches turned on after the fix-up");
    }
}

void check_svc_entry(const volatile Mailbox *mb)
{
    const uint32_t masks = psr::a | psr::i | psr::f;
    expect_equal(entry_registers[3] & masks, mb->cpsr & masks, "the firmware's masks");
    if (mb->mmu_on)
        expect_true(section_map_room_untouched(), "caches_off_flag stayed clear");
    else
        expect_true(!section_map_room_untouched(), "caches turned on after the fix-up");
}

} // namespace

int test_main(void)
{
    volatile Mailbox *mb = mailbox();
    if (mb->magic != kMagic) {
        test_print("FAIL: no mailbox from the re-entry harness\n");
        return 1;
    }
    test_print(mb->hyp ? "kernel: HYP case" : "kernel: SVC case");
    test_print(mb->mmu_on ? ", MMU on\n" : ", MMU off\n");
    mb->magic = 0;  // a second entry would fail

    expect_equal(entry_registers[0], 0, "r0");
    expect_equal(entry_registers[1], 0xffffffff, "r1 = all ones");
    expect_equal(entry_registers[2], mb->tree, "r2 = the tree's address");
    expect_equal(reinterpret_cast<uint32_t>(&test_entry), kKernelDest, "entered at kernel_dest");
    expect_equal(entry_registers[3] & 0x20, 0, "A32 state");
    expect_equal(read_sctlr() & (ctl::m | ctl::c), 0, "SCTLR M and C clear");

    const uint32_t mode = entry_registers[3] & psr::mode_mask;
    expect_equal(mode, mb->hyp ? psr::hyp : psr::svc, "mode at the kernel entry");
    if (mode == psr::hyp)
        check_hyp_entry(mb);
    else if (mode == psr::svc)
        check_svc_entry(mb);
    return test_failures();
}
