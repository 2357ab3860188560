// The row search of the cache dispatcher against MIDR values of every row,
// including the cases where the order of the rows decides.
#include "tests/target/cache/cache_test.h"

namespace {

struct RowCase {
    uint32_t midr;
    uint32_t row;
    char core[48];   // an array: a pointer here would be a link-time address
};

const RowCase kCases[] = {
    {0x41560610, 1, "ARM610 (before ARM7)"},
    {0x41007100, 2, "ARM710 (no Thumb bit)"},
    {0x4100711f, 2, "ARM7 part 0x711"},
    {0x41807200, 3, "ARM720T"},
    {0x41807400, 4, "ARM740T: row 4, not the ARM7 row 7"},
    {0x41129400, 5, "ARM940T"},
    {0x41059461, 5, "ARM946E-S"},
    {0x41069265, 6, "ARM926EJ-S"},
    {0x41807700, 7, "ARM7TDMI"},
    {0x54807000, 7, "ARM7 family, another implementer"},
    {0x4401a102, 8, "SA-110"},
    {0x4401a118, 8, "SA-1100"},
    {0x6901b119, 9, "SA-1110"},
    {0x56056950, 10, "Marvell part 0x695: row 10, not row 12"},
    {0x56158010, 11, "Marvell variant 1 part 0x801"},
    {0x56251310, 12, "Marvell ARMv5TE, other part"},
    {0x56056a00, 12, "Marvell variant 0 part 0x6a0"},
    {0x66015261, 13, "FA526"},
    {0x66015260, 19, "FA526 ID with bit 0 clear"},
    {0x54029252, 14, "TI925T (ARMv4T)"},
    {0x41129200, 14, "ARM920T"},
    {0x69054117, 15, "PXA270 (ARMv5TE)"},
    {0x69052d06, 15, "PXA255"},
    {0x4106a262, 16, "ARM1026EJ-S (ARMv5TEJ)"},
    {0x4117b363, 17, "ARM1136"},
    {0x4107b362, 17, "ARM1136 r0"},
    {0x414fc0f0, 18, "Cortex-A15"},
    {0x410fc075, 18, "Cortex-A7"},
    {0x410fc090, 18, "Cortex-A9"},
    {0x410fc080, 18, "Cortex-A8"},
    {0x410fb767, 18, "ARM1176 (CPUID scheme)"},
    {0x410fb022, 18, "ARM11 MPCore"},
    {0x411fc153, 18, "Cortex-R5"},
    {0x41049260, 19, "ARMv5T core (architecture 4)"},
    {0x69040000, 19, "ARMv5T, Intel"},
    {0x66011230, 19, "Faraday ARMv4, not FA526"},
    {0x4107c000, 19, "ARMv6 part 0xc00"},
    {0x00000000, 19, "all zero"},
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
