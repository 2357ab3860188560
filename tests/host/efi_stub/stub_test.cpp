/*
 * Puts the stub's globals back to fixed values, so that no test sees another's settings.
 */
#include "stub_test.h"

void reset_stub_globals()
{
    system_table = nullptr;
    flat_runtime_mapping = 0;
    fb_request = {};
    cpu_state = nullptr;
    log_threshold = 7;
    nokaslr = 1;
    spare_option_flag = 0;
    noinitrd = 0;
    nochunk = 0;
    novamap = 0;
    disable_early_pci_dma = 0;
}
