// PCI functions of the fake firmware: each has a handle with
// EFI_PCI_IO_PROTOCOL, a location and a small configuration space read
// and written as 16-bit units; DisconnectController counts per function.
#pragma once

#include <stdint.h>

#include <memory>
#include <vector>

#include "common/byte_order.h"
#include "efi_stub/uefi.h"

class fake_firmware;

struct fake_pci_function {
    EFI_PCI_IO_PROTOCOL protocol; // first: the protocol pointer is the function
    EFI_HANDLE handle = nullptr;
    UINTN segment = 0, bus = 0, device = 0, function = 0;
    uint8_t config[64] = {};
    bool fail_location = false;
    bool fail_reads = false; // every Pci.Read
    bool fail_writes = false;
    unsigned disconnects = 0;
    unsigned writes = 0;

    uint16_t command() const { return load_le16(&config[4]); }
};

class fake_pci {
public:
    explicit fake_pci(fake_firmware &fw);
    void install(); // puts DisconnectController into the table

    // A function on the bus with the class word (base class << 8 | sub-class)
    // and command register given; its handle carries the protocol.
    fake_pci_function &add(UINTN bus, uint16_t class_word, uint16_t command);
    std::vector<std::unique_ptr<fake_pci_function>> functions;

    EFI_STATUS disconnect_controller(EFI_HANDLE controller, EFI_HANDLE driver, EFI_HANDLE child);
    EFI_STATUS read(fake_pci_function &f, EFI_PCI_IO_PROTOCOL_WIDTH width, uint32_t offset,
                    UINTN count, void *buffer);
    EFI_STATUS write(fake_pci_function &f, EFI_PCI_IO_PROTOCOL_WIDTH width, uint32_t offset,
                     UINTN count, void *buffer);
    EFI_STATUS get_location(fake_pci_function &f, UINTN *segment, UINTN *bus, UINTN *device,
                            UINTN *function);

private:
    fake_firmware &fw_;
};
