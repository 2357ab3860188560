// The kernel of the entry-test image: checks the machine state the image
// hands over against the case the harness (entry_harness.cpp) left in the
// mailbox, and ends QEMU with the number of failed checks.

#include "tests/target/common/target_test.h"
#include "tests/target/hyp/entry_mailbox.h"
#include "tests/target/hyp/sysregs.h"

extern "C" void test_entry(void);

namespace {

using namespace entry_test;

constexpr uint32_t kMasks = PSR_A | PSR_I | PSR_F;

// The pattern the harness wrote below kernel_dest survives only when the
// image never ran enable_caches.
bool caches_turned_on_by_image(uint32_t kernel_dest)
{
    const auto *room = reinterpret_cast<const volatile uint32_t *>(section_map_room(kernel_dest));
    for (uint32_t i = 0; i < kSectionMapWords; i++)
        if (room[i] != kSectionMapPattern)
            return true;
    return false;
}

void check_hyp_entry(const volatile Mailbox *mb)
{
    const uint32_t hsctlr = read_hsctlr();
    const uint32_t spsr = read_spsr();
    expect_equal(hsctlr & (HSCTLR_M | HSCTLR_C), 0, "HSCTLR M and C clear");
    expect_equal(read_hvbar(), mb->handover_vectors, "HVBAR = handover_vectors");
    if (mb->entry == Entry::uefi_reentry_mmu_on) {
        // Stayed in HYP: the hand-over's call came from HYP (slot 2), on
        // the firmware's HSCTLR with TE cleared; no stub, no own caches.
        expect_equal(spsr & PSR_MODE_MASK, PSR_MODE_HYP, "hypervisor call made in HYP mode");
        expect_equal(hsctlr, mb->hsctlr & ~(HSCTLR_TE | HSCTLR_M | HSCTLR_C),
                     "HSCTLR: the firmware's, TE, M and C cleared");
        expect_equal(read_hcr(), HCR_TSC, "HCR as the firmware left it");
        expect_true(!caches_turned_on_by_image(mb->kernel_dest), "caches_off_flag stayed clear");
        return;
    }
    // The stub ran, the image worked in SVC with A, I and F masked and
    // came back through slot 5.
    expect_equal(spsr & (PSR_MODE_MASK | kMasks), PSR_MODE_SVC | kMasks,
                 "hypervisor call made from SVC mode with A, I, F masked");
    expect_equal(hsctlr, 0, "HSCTLR all clear (stub)");
    expect_equal(read_hcr(), 0, "HCR cleared (stub)");
    expect_true(caches_turned_on_by_image(mb->kernel_dest), "the image turned the caches on");
}

void check_svc_entry(const volatile Mailbox *mb)
{
    const uint32_t masks = entry_registers[3] & kMasks;
    if (mb->entry == Entry::boot_entry) {
        expect_equal(masks, (mb->cpsr & PSR_A) | PSR_I | PSR_F, "I, F masked, A as it was");
        expect_true(caches_turned_on_by_image(mb->kernel_dest), "the image turned the caches on");
        return;
    }
    expect_equal(masks, mb->cpsr & kMasks, "the firmware's masks");
    if (mb->entry == Entry::uefi_reentry_mmu_on)
        expect_true(!caches_turned_on_by_image(mb->kernel_dest), "caches_off_flag stayed clear");
    else
        expect_true(caches_turned_on_by_image(mb->kernel_dest),
                    "caches turned on after the fix-up");
}

} // namespace

int test_main(void)
{
    volatile Mailbox *mb = mailbox();
    if (mb->magic != kMagic) {
        test_print("FAIL: no mailbox from the entry harness\n");
        return 1;
    }
    mb->magic = 0; // a second entry would fail
    test_print("kernel entered\n");

    expect_equal(entry_registers[0], 0, "r0");
    expect_equal(entry_registers[1], mb->machine_number, "r1 = machine number");
    expect_equal(entry_registers[2], mb->tree, "r2 = the tree's address");
    expect_equal(reinterpret_cast<uint32_t>(&test_entry), mb->kernel_dest,
                 "entered at kernel_dest");
    expect_equal(entry_registers[3] & PSR_T, 0, "A32 state");
    expect_equal(read_sctlr() & (SCTLR_M | SCTLR_C), 0, "SCTLR M and C clear");

    const uint32_t mode = entry_registers[3] & PSR_MODE_MASK;
    expect_equal(mode, mb->hyp ? PSR_MODE_HYP : PSR_MODE_SVC, "mode at the kernel entry");
    if (mode == PSR_MODE_HYP)
        check_hyp_entry(mb);
    else if (mode == PSR_MODE_SVC)
        check_svc_entry(mb);
    return test_failures();
}
