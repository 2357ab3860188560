/*
 * Answers GetRNG from the fake_rng behind the protocol pointer, logging each request before
 * choosing its status.
 */
#include "fake_rng.h"

#include <string.h>

namespace {

EFI_STATUS EFIAPI get_rng_entry(EFI_RNG_PROTOCOL *self, const EFI_GUID *algorithm, UINTN length,
                                uint8_t *value)
{
    fake_rng *fake = (fake_rng *)self;
    bool raw = algorithm && *algorithm == EFI_RNG_ALGORITHM_RAW;
    fake->requests.push_back({!algorithm ? "default" : raw ? "raw" : "other", length});
    EFI_STATUS status = !algorithm ? fake->default_status
                        : raw      ? fake->raw_status
                                   : EFI_UNSUPPORTED;
    if (status != EFI_SUCCESS)
        return status;
    if (!value)
        return EFI_INVALID_PARAMETER;
    // The counter runs on between calls and wraps after 0xff: from 0x80, a request for 4 bytes
    // gets 0x80 to 0x83 and the next starts at 0x84. Refused requests don't advance it.
    for (UINTN i = 0; i < length; i++)
        value[i] = fake->next_byte++;
    return EFI_SUCCESS;
}

} // namespace

// The firmware keeps a pointer into this object, so it must stay at its address while the protocol
// is in use.
fake_rng::fake_rng(fake_firmware &fw)
{
    memset(&protocol, 0, sizeof protocol);
    protocol.GetRNG = get_rng_entry;
    fw.install_protocol(fw.new_handle(), EFI_RNG_PROTOCOL_GUID, &protocol);
}
