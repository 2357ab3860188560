/*
 * Serves PCI I/O calls from fake_pci_function objects and counts driver disconnects on them. add()
 * builds a function, fills its configuration bytes and installs its protocol on a new handle. A
 * call through that protocol comes back with the protocol pointer, which function_of turns into
 * the object again before the current fake_firmware's fake_pci handles it. Each service goes
 * through fw_.enter first, then reports misuse in fw_.errors, and last applies the failure flags
 * set on the function.
 */
#include "fake_pci.h"

#include <string.h>

#include "fake_firmware.h"

namespace {

// Valid only because protocol is the first member of fake_pci_function, and only for protocol
// pointers that add() installed.
fake_pci_function &function_of(EFI_PCI_IO_PROTOCOL *self)
{
    return *(fake_pci_function *)self;
}

EFI_STATUS EFIAPI pci_read_entry(EFI_PCI_IO_PROTOCOL *self, EFI_PCI_IO_PROTOCOL_WIDTH width,
                                 uint32_t offset, UINTN count, void *buffer)
{
    return fake_firmware::current().pci.read(function_of(self), width, offset, count, buffer);
}
EFI_STATUS EFIAPI pci_write_entry(EFI_PCI_IO_PROTOCOL *self, EFI_PCI_IO_PROTOCOL_WIDTH width,
                                  uint32_t offset, UINTN count, void *buffer)
{
    return fake_firmware::current().pci.write(function_of(self), width, offset, count, buffer);
}
EFI_STATUS EFIAPI get_location_entry(EFI_PCI_IO_PROTOCOL *self, UINTN *segment, UINTN *bus,
                                     UINTN *device, UINTN *function)
{
    return fake_firmware::current().pci.get_location(function_of(self), segment, bus, device,
                                                     function);
}
EFI_STATUS EFIAPI disconnect_controller_entry(EFI_HANDLE controller, EFI_HANDLE driver,
                                              EFI_HANDLE child)
{
    return fake_firmware::current().pci.disconnect_controller(controller, driver, child);
}

} // namespace

fake_pci::fake_pci(fake_firmware &fw) : fw_(fw) {}

void fake_pci::install()
{
    fw_.boot_services()->DisconnectController = disconnect_controller_entry;
}

// The object is held by a unique_ptr, so the installed protocol pointer and the returned reference
// stay good when the functions vector grows.
fake_pci_function &fake_pci::add(UINTN bus, uint16_t class_word, uint16_t command)
{
    auto f = std::make_unique<fake_pci_function>();
    // Protocol members not set below stay null, so the stub can use only Pci.Read, Pci.Write and
    // GetLocation.
    memset(&f->protocol, 0, sizeof f->protocol);
    f->protocol.Pci.Read = pci_read_entry;
    f->protocol.Pci.Write = pci_write_entry;
    f->protocol.GetLocation = get_location_entry;
    f->handle = fw_.new_handle();
    f->bus = bus;
    // Numbered by order of creation over all buses: the first function is device 0, the second
    // device 1, even on another bus.
    f->device = functions.size();
    // Configuration space is little-endian, low byte first: class word 0x0300 puts 0x00 at 0x0a
    // and 0x03 at 0x0b. The command register at 0x04 is stored the same way, which is what
    // command() reads back.
    f->config[0x0a] = (uint8_t)class_word;
    f->config[0x0b] = (uint8_t)(class_word >> 8);
    f->config[0x04] = (uint8_t)command;
    f->config[0x05] = (uint8_t)(command >> 8);
    fw_.install_protocol(f->handle, EFI_PCI_IO_PROTOCOL_GUID, &f->protocol);
    functions.push_back(std::move(f));
    return *functions.back();
}

EFI_STATUS fake_pci::disconnect_controller(EFI_HANDLE controller, EFI_HANDLE driver,
                                           EFI_HANDLE child)
{
    EFI_STATUS status;
    if (fw_.enter(fake_service::disconnect_controller, &status, (uint64_t)(uintptr_t)controller,
                  (uint64_t)(uintptr_t)driver, (uint64_t)(uintptr_t)child))
        return status;
    for (auto &f : functions)
        if (f->handle == controller) {
            // Reached only for a known handle and when enter did not end the call, so forced
            // failures are not counted. driver and child are passed to enter but otherwise
            // ignored.
            f->disconnects++;
            return EFI_SUCCESS;
        }
    fw_.errors.push_back("DisconnectController of an unknown handle");
    return EFI_INVALID_PARAMETER;
}

EFI_STATUS fake_pci::read(fake_pci_function &f, EFI_PCI_IO_PROTOCOL_WIDTH width, uint32_t offset,
                          UINTN count, void *buffer)
{
    EFI_STATUS status;
    if (fw_.enter(fake_service::pci_read, &status, (uint64_t)(uintptr_t)f.handle, width, offset,
                  count))
        return status;
    // One 16-bit unit per call is served; another width, or a count of 2, is reported as misuse.
    if (width != EfiPciIoWidthUint16 || count != 1 || offset + 2 > sizeof f.config || offset % 2 ||
        !buffer) {
        fw_.errors.push_back("Pci.Read with bad arguments");
        return EFI_INVALID_PARAMETER;
    }
    // A simulated device failure, not misuse by the caller, so no error is recorded; the buffer is
    // left untouched.
    if (f.fail_reads)
        return EFI_DEVICE_ERROR;
    memcpy(buffer, f.config + offset, 2);
    return EFI_SUCCESS;
}

EFI_STATUS fake_pci::write(fake_pci_function &f, EFI_PCI_IO_PROTOCOL_WIDTH width, uint32_t offset,
                           UINTN count, void *buffer)
{
    EFI_STATUS status;
    if (fw_.enter(fake_service::pci_write, &status, (uint64_t)(uintptr_t)f.handle, width, offset,
                  count))
        return status;
    if (width != EfiPciIoWidthUint16 || count != 1 || offset + 2 > sizeof f.config || offset % 2 ||
        !buffer) {
        fw_.errors.push_back("Pci.Write with bad arguments");
        return EFI_INVALID_PARAMETER;
    }
    // Counted before the failure flag is looked at, so writes includes attempts that fail with
    // EFI_DEVICE_ERROR and leave config unchanged. Calls with bad arguments are not counted.
    f.writes++;
    if (f.fail_writes)
        return EFI_DEVICE_ERROR;
    memcpy(f.config + offset, buffer, 2);
    return EFI_SUCCESS;
}

EFI_STATUS fake_pci::get_location(fake_pci_function &f, UINTN *segment, UINTN *bus, UINTN *device,
                                  UINTN *function)
{
    EFI_STATUS status;
    if (fw_.enter(fake_service::pci_get_location, &status, (uint64_t)(uintptr_t)f.handle))
        return status;
    if (!segment || !bus || !device || !function) {
        fw_.errors.push_back("GetLocation with bad arguments");
        return EFI_INVALID_PARAMETER;
    }
    // The outputs are written only after this check, so a failing call leaves the caller's
    // variables as they were.
    if (f.fail_location)
        return EFI_DEVICE_ERROR;
    *segment = f.segment;
    *bus = f.bus;
    *device = f.device;
    *function = f.function;
    return EFI_SUCCESS;
}
