// Scripted UEFI variables behind the runtime service GetVariable.
// GetVariable calls are recorded as fake_service::get_variable, so
// fake_firmware::fail applies to them too.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "fake_firmware.h"

// Boot-service and runtime access, not non-volatile.
const uint32_t FAKE_VOLATILE_ATTRIBUTES = 0x6;

class fake_variables {
public:
    explicit fake_variables(fake_firmware &fw);
    ~fake_variables();

    void set(const std::u16string &name, const EFI_GUID &vendor, std::vector<uint8_t> data,
             uint32_t attributes = FAKE_VOLATILE_ATTRIBUTES);
    // Reads of this variable return status without touching anything, or,
    // with after_writing, once they have delivered its data and attributes
    // as a successful read would (a transfer that fails at its end).
    void fail(const std::u16string &name, EFI_STATUS status, bool after_writing = false);
    // Names read so far, in order.
    std::vector<std::u16string> reads;

    EFI_STATUS get_variable(const CHAR16 *name, const EFI_GUID *vendor, uint32_t *attributes,
                            UINTN *size, void *data);

private:
    struct variable {
        EFI_GUID vendor;
        std::vector<uint8_t> data;
        uint32_t attributes;
    };
    fake_firmware &fw_;
    std::map<std::u16string, variable> variables_;
    struct failure {
        EFI_STATUS status;
        bool after_writing;
    };
    std::map<std::u16string, failure> failures_;
};
