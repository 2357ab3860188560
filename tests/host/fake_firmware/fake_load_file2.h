// Device paths on handles behind LocateDevicePath, and a fake
// EFI_LOAD_FILE2_PROTOCOL serving a file of chosen contents.
#pragma once

#include <optional>
#include <vector>

#include "fake_firmware.h"

// Installs LocateDevicePath; paths are registered with add().
class fake_device_paths {
public:
    explicit fake_device_paths(fake_firmware &fw);
    ~fake_device_paths();

    // Marks handle as carrying protocol on the path of these bytes (end
    // node included).
    void add(EFI_HANDLE handle, const EFI_GUID &protocol, std::vector<uint8_t> path);
    // The path bytes each LocateDevicePath call was given.
    std::vector<std::vector<uint8_t>> asked;

    EFI_STATUS locate_device_path(const EFI_GUID *protocol, EFI_DEVICE_PATH_PROTOCOL **path,
                                  EFI_HANDLE *device);

private:
    struct entry {
        EFI_HANDLE handle;
        EFI_GUID protocol;
        std::vector<uint8_t> path;
    };
    fake_firmware &fw_;
    std::vector<entry> entries_;
};

struct fake_load_file2 {
    EFI_LOAD_FILE2_PROTOCOL protocol; // first: the interface pointer is the fake

    std::vector<uint8_t> contents;
    EFI_STATUS size_query_status = EFI_BUFFER_TOO_SMALL;
    EFI_STATUS load_status = EFI_SUCCESS;
    std::optional<UINTN> reported_size; // after a load; none: the contents' size
    struct load_call {
        EFI_DEVICE_PATH_PROTOCOL *path;
        BOOLEAN boot_policy;
        UINTN size;
        void *buffer;
    };
    std::vector<load_call> calls;

    // Installs the protocol on handle (a new one when null).
    fake_load_file2(fake_firmware &fw, EFI_HANDLE handle = nullptr);
    EFI_HANDLE handle;
};
