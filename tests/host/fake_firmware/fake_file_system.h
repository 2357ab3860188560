// A fake EFI_SIMPLE_FILE_SYSTEM_PROTOCOL on a device handle, with files of
// chosen contents in its root. File handles must be closed exactly once;
// open_handles() tells how many are still open. A Read into the page arena
// must fit in the pages allocated there.
#pragma once

#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "fake_firmware.h"

class fake_file_system;

struct fake_file {
    EFI_FILE_PROTOCOL protocol; // first: the interface pointer is the fake
    fake_file_system *fs;
    bool is_volume;
    std::u16string name;
    uint64_t position = 0;
    bool closed = false;
};

class fake_file_system {
public:
    // Installs the protocol on device.
    fake_file_system(fake_firmware &fw, EFI_HANDLE device);

    // Files by their full name as the stub opens it ("dir\\name").
    std::map<std::u16string, std::vector<uint8_t>> files;
    // FileSize that GetInfo reports instead of the contents' size.
    std::map<std::u16string, uint64_t> reported_size;
    std::set<std::u16string> unopenable;
    EFI_STATUS open_volume_status = EFI_SUCCESS;
    EFI_STATUS get_info_status = EFI_SUCCESS;
    EFI_STATUS read_status = EFI_SUCCESS;
    size_t read_chunk = ~(size_t)0; // most bytes one Read hands out
    size_t read_overclaim = 0;      // bytes the next Read claims beyond those it delivered

    std::vector<std::u16string> opened; // names Open was asked for
    size_t volumes_opened = 0;
    size_t reads = 0;
    size_t open_handles() const;

    EFI_STATUS open_volume(EFI_FILE_PROTOCOL **root);
    EFI_STATUS open(fake_file *directory, EFI_FILE_PROTOCOL **file, const CHAR16 *name,
                    uint64_t mode, uint64_t attributes);
    EFI_STATUS close(fake_file *file);
    EFI_STATUS read(fake_file *file, UINTN *size, void *buffer);
    EFI_STATUS get_info(fake_file *file, const EFI_GUID *type, UINTN *size, void *buffer);

    EFI_SIMPLE_FILE_SYSTEM_PROTOCOL protocol;

private:
    fake_file *new_file(bool is_volume, const std::u16string &name);
    fake_firmware &fw_;
    std::deque<fake_file> handles_;
};
