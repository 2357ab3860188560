// Stops DMA through PCI bridges before the kernel takes over.
#pragma once

// Detaches the firmware's drivers from every PCI function off bus 0
// (VGA-compatible display controllers excepted), then clears Bus Master
// Enable on every PCI-to-PCI bridge. Problems are printed; the boot goes on.
void stop_pci_bridge_dma();
