/*
 * Quiets PCI bus mastering in two passes over one array of handles that carry the PCI I/O
 * protocol. The first pass detaches drivers from functions off bus 0, the second clears the bus
 * master bit in the bridges. The array is sized by one LocateHandle call, filled by another and
 * freed at the end; a failure ends the work early or skips one device.
 */
#include "efi_stub/pci.h"

#include "efi_stub/console.h"
#include "efi_stub/stub_globals.h"
#include "efi_stub/uefi.h"

namespace {

const uint32_t PCI_COMMAND = 0x04;
const uint16_t PCI_COMMAND_BUS_MASTER = 0x0004;
const uint32_t PCI_CLASS_WORD = 0x0a; // sub-class low byte, base class high
const uint16_t PCI_CLASS_VGA_DISPLAY = 0x0300;
const uint16_t PCI_CLASS_PCI_BRIDGE = 0x0604;

EFI_PCI_IO_PROTOCOL *pci_io_of(EFI_HANDLE handle)
{
    void *interface = nullptr;
    EFI_GUID guid = EFI_PCI_IO_PROTOCOL_GUID;
    if (EFI_ERROR(system_table->BootServices->HandleProtocol(handle, &guid, &interface)))
        return nullptr;
    return (EFI_PCI_IO_PROTOCOL *)interface;
}

bool read_config_word(EFI_PCI_IO_PROTOCOL *pci_io, uint32_t offset, uint16_t *value)
{
    return !EFI_ERROR(pci_io->Pci.Read(pci_io, EfiPciIoWidthUint16, offset, 1, value));
}

// Off bus 0 and not a VGA-compatible display: its drivers may run DMA.
bool should_disconnect(EFI_PCI_IO_PROTOCOL *pci_io)
{
    UINTN segment, bus, device, function;
    // A function whose location or class cannot be read is left connected.
    if (EFI_ERROR(pci_io->GetLocation(pci_io, &segment, &bus, &device, &function)) || bus == 0)
        return false;
    uint16_t class_word;
    return read_config_word(pci_io, PCI_CLASS_WORD, &class_word) &&
           class_word != PCI_CLASS_VGA_DISPLAY;
}

void clear_bridge_bus_master(EFI_PCI_IO_PROTOCOL *pci_io)
{
    uint16_t class_word, command;
    if (!read_config_word(pci_io, PCI_CLASS_WORD, &class_word) ||
        class_word != PCI_CLASS_PCI_BRIDGE)
        return;
    if (!read_config_word(pci_io, PCI_COMMAND, &command) || !(command & PCI_COMMAND_BUS_MASTER))
        return;
    // Only the 16-bit command word is written back: a wider write would reach the status register
    // at 0x06, whose error bits are cleared by writing ones. A command of 0x0007 becomes 0x0003.
    command &= (uint16_t)~PCI_COMMAND_BUS_MASTER;
    if (EFI_ERROR(pci_io->Pci.Write(pci_io, EfiPciIoWidthUint16, PCI_COMMAND, 1, &command)))
        log_message(LOG_ERROR "ERROR: Failed to disable PCI busmastering\n");
}

} // namespace

void stop_pci_bridge_dma()
{
    EFI_BOOT_SERVICES *bs = system_table->BootServices;
    EFI_GUID guid = EFI_PCI_IO_PROTOCOL_GUID;
    UINTN size = 0;
    EFI_STATUS status = bs->LocateHandle(ByProtocol, &guid, nullptr, &size, nullptr);
    // With a size of 0, these two answers mean that there is no handle to treat.
    // EFI_BUFFER_TOO_SMALL is the normal answer and leaves the needed byte count in size.
    if (status == EFI_SUCCESS || status == EFI_NOT_FOUND)
        return;
    if (status != EFI_BUFFER_TOO_SMALL) {
        log_message(LOG_ERROR "ERROR: Failed to locate PCI I/O handles'\n");
        return;
    }

    EFI_HANDLE *pci_handle;
    if (EFI_ERROR(bs->AllocatePool(EfiLoaderData, size, (void **)&pci_handle))) {
        log_message(LOG_ERROR "ERROR: Failed to allocate memory for 'pci_handle'\n");
        return;
    }
    if (EFI_ERROR(bs->LocateHandle(ByProtocol, &guid, nullptr, &size, pci_handle))) {
        log_message(LOG_ERROR "ERROR: Failed to locate PCI I/O handles'\n");
        bs->FreePool(pci_handle);
        return;
    }
    // The second call updated size, which is in bytes: with 4-byte handles, 40 bytes make 10
    // entries.
    UINTN count = size / sizeof(EFI_HANDLE);

    // Every driver is detached before any bridge stops mastering.
    for (UINTN i = 0; i < count; i++) {
        EFI_PCI_IO_PROTOCOL *pci_io = pci_io_of(pci_handle[i]);
        if (pci_io && should_disconnect(pci_io))
            bs->DisconnectController(pci_handle[i], nullptr, nullptr);
    }
    for (UINTN i = 0; i < count; i++) {
        EFI_PCI_IO_PROTOCOL *pci_io = pci_io_of(pci_handle[i]);
        if (pci_io)
            clear_bridge_bus_master(pci_io);
    }
    bs->FreePool(pci_handle);
}
