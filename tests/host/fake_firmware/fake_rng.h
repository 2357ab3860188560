// A fake EFI_RNG_PROTOCOL that answers the raw and the default algorithm
// with statuses of its own and fills buffers with a counting pattern.
#pragma once

#include <string>
#include <vector>

#include "fake_firmware.h"

struct fake_rng {
    EFI_RNG_PROTOCOL protocol; // first: the interface pointer is the fake

    EFI_STATUS raw_status = EFI_SUCCESS;
    EFI_STATUS default_status = EFI_SUCCESS;
    uint8_t next_byte = 0x80; // the next byte handed out
    // "raw", "default" or "other", with the length asked for.
    std::vector<std::pair<std::string, UINTN>> requests;

    // Installs the protocol on a new handle of fw.
    explicit fake_rng(fake_firmware &fw);
};
