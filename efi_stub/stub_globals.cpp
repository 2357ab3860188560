// Definition order is memory order: the image compiles this file with
// -fno-toplevel-reorder. The section keeps the zero-initialised variables
// in .data too, so the stub has nothing in BSS.
#include "efi_stub/stub_globals.h"

#define STUB_DATA __attribute__((section(".data.stub")))

extern "C" {
STUB_DATA uint64_t runtime_virtual_base = 0x20000000;
STUB_DATA EFI_SYSTEM_TABLE *system_table = nullptr;
STUB_DATA uint8_t flat_runtime_mapping = 0;
STUB_DATA fb_request_record fb_request = {};
STUB_DATA EFI_GUID CPU_STATE_TABLE_GUID = {
    0xef79e4aa, 0x3c3d, 0x4989, {0xb9, 0x02, 0x07, 0xa9, 0x43, 0xe5, 0x50, 0xd2}};
STUB_DATA EFI_GUID DISPLAY_INFO_TABLE_GUID = {
    0xe03fc20a, 0x85dc, 0x406e, {0xb9, 0x0e, 0x4a, 0xb5, 0x02, 0x37, 0x1d, 0x95}};
STUB_DATA cpu_state_record *cpu_state = nullptr;
STUB_DATA int32_t log_threshold = 7;
STUB_DATA uint8_t nokaslr = 1;
STUB_DATA uint8_t spare_option_flag = 0;
STUB_DATA uint8_t noinitrd = 0;
STUB_DATA uint8_t nochunk = 0;
STUB_DATA uint8_t novamap = 0;
STUB_DATA uint8_t disable_early_pci_dma = 0;
}
