// The row search of the cache dispatcher against MIDR values of every row,
// including the cases where the order of the rows decides.
#include "tests/target/cache/cache_test.h"

namespace {

using namespace cache_row;

struct RowCase {
    uint32_t midr;
    Row row;
    char core[48]; // an array: a pointer here would be a link-time address
};

const RowCase kCases[] = {
    {0x41560610, pre_arm7, "ARM610 (before ARM7)"},
    {0x41007100, arm7_no_thumb, "ARM710 (no Thumb bit)"},
    {0x4100711f, arm7_no_thumb, "ARM7 part 0x711"},
    {0x41807200, arm720t, "ARM720T"},
    {0x41807400, arm740t, "ARM740T: its own row, not the ARM7 family's"},
    {0x41129400, arm940t, "ARM940T"},
    {0x41059461, arm940t, "ARM946E-S"},
    {0x41069265, arm926ejs, "ARM926EJ-S"},
    {0x41807700, arm7_family, "ARM7TDMI"},
    {0x54807000, arm7_family, "ARM7 family, another implementer"},
    {0x4401a102, sa110, "SA-110"},
    {0x4401a118, sa110, "SA-1100"},
    {0x6901b119, sa1110, "SA-1110"},
    {0x56056950, marvell_69x, "Marvell 0x695: its row, not other Marvell's"},
    {0x56158010, marvell_8xx, "Marvell variant 1 part 0x801"},
    {0x56251310, marvell_v5te, "Marvell ARMv5TE, other part"},
    {0x56056a00, marvell_v5te, "Marvell variant 0 part 0x6a0"},
    {0x66015261, fa526, "FA526"},
    {0x66015260, catch_all, "FA526 ID with bit 0 clear"},
    {0x54029252, armv4t, "TI925T (ARMv4T)"},
    {0x41129200, armv4t, "ARM920T"},
    {0x69054117, armv5te, "PXA270 (ARMv5TE)"},
    {0x69052d06, armv5te, "PXA255"},
    {0x4106a262, armv5tej, "ARM1026EJ-S (ARMv5TEJ)"},
    {0x4117b363, armv6, "ARM1136"},
    {0x4107b362, armv6, "ARM1136 r0"},
    {0x414fc0f0, cpuid, "Cortex-A15"},
    {0x410fc075, cpuid, "Cortex-A7"},
    {0x410fc090, cpuid, "Cortex-A9"},
    {0x410fc080, cpuid, "Cortex-A8"},
    {0x410fb767, cpuid, "ARM1176 (CPUID scheme)"},
    {0x410fb022, cpuid, "ARM11 MPCore"},
    {0x411fc153, cpuid, "Cortex-R5"},
    {0x41049260, catch_all, "ARMv5T core (architecture 4)"},
    {0x69040000, catch_all, "ARMv5T, Intel"},
    {0x66011230, catch_all, "Faraday ARMv4, not FA526"},
    {0x4107c000, catch_all, "ARMv6 part 0xc00"},
    {0x00000000, catch_all, "all zero"},
};

} // namespace

int test_main(void)
{
    for (const RowCase &c : kCases) {
        const uint32_t row = row_for_midr(c.midr);
        if (row != c.row) {
            test_print(c.core);
            test_print(": ");
            test_print_hex(c.midr);
            test_print("\n");
            expect_equal(row, c.row, "row");
        }
    }
    return test_failures();
}
