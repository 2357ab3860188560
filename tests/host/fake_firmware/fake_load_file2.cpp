/*
 * Answers two firmware services: finding the handle for a device path, and loading a file's bytes
 * through a protocol on a handle. LocateDevicePath gets no object pointer, so it reaches the one
 * live fake_device_paths through current_paths and searches what add registered. LoadFile finds
 * its fake_load_file2 from the self pointer. Creating a fake_load_file2 registers no path; that
 * takes a separate add with its handle.
 */
#include "fake_load_file2.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "common/byte_order.h"

namespace {

fake_device_paths *current_paths = nullptr;

EFI_STATUS EFIAPI locate_device_path_entry(const EFI_GUID *protocol,
                                           EFI_DEVICE_PATH_PROTOCOL **path, EFI_HANDLE *device)
{
    return current_paths->locate_device_path(protocol, path, device);
}

// Bytes of the path up to and including its end node.
std::vector<uint8_t> path_bytes(const EFI_DEVICE_PATH_PROTOCOL *path)
{
    const uint8_t *p = (const uint8_t *)path;
    size_t length = 0;
    for (;;) {
        // A node's length is in its bytes 2 and 3. One below the 4-byte header counts as 4, so the
        // walk always advances.
        size_t node = load_le16(p + length + 2);
        bool end = p[length] == 0x7f && p[length + 1] == 0xff;
        length += node < 4 ? 4 : node;
        if (end)
            break;
    }
    return std::vector<uint8_t>(p, p + length);
}

EFI_STATUS EFIAPI load_file_entry(EFI_LOAD_FILE2_PROTOCOL *self, EFI_DEVICE_PATH_PROTOCOL *path,
                                  BOOLEAN boot_policy, UINTN *size, void *buffer)
{
    fake_load_file2 *fake = (fake_load_file2 *)self;
    fake->calls.push_back({path, boot_policy, size ? *size : 0, buffer});
    if (!size)
        return EFI_INVALID_PARAMETER;
    // A null buffer asks for the size, which is written even when size_query_status is an error;
    // load_status plays no part here.
    if (!buffer) {
        *size = fake->contents.size();
        return fake->size_query_status;
    }
    if (fake->load_status != EFI_SUCCESS)
        return fake->load_status;
    if (*size < fake->contents.size()) {
        *size = fake->contents.size();
        return EFI_BUFFER_TOO_SMALL;
    }
    memcpy(buffer, fake->contents.data(), fake->contents.size());
    *size = fake->reported_size.value_or(fake->contents.size());
    return EFI_SUCCESS;
}

} // namespace

fake_device_paths::fake_device_paths(fake_firmware &fw) : fw_(fw)
{
    // A second instance would take over the pointer that the installed service goes through.
    if (current_paths) {
        fprintf(stderr, "fake_device_paths: only one instance at a time\n");
        abort();
    }
    current_paths = this;
    fw.boot_services()->LocateDevicePath = locate_device_path_entry;
}

fake_device_paths::~fake_device_paths()
{
    fw_.boot_services()->LocateDevicePath = nullptr;
    current_paths = nullptr;
}

void fake_device_paths::add(EFI_HANDLE handle, const EFI_GUID &protocol, std::vector<uint8_t> path)
{
    entries_.push_back({handle, protocol, std::move(path)});
}

// The handle whose path is the longest prefix of the one given (end nodes
// aside); the path pointer moves past the matched part.
EFI_STATUS fake_device_paths::locate_device_path(const EFI_GUID *protocol,
                                                 EFI_DEVICE_PATH_PROTOCOL **path,
                                                 EFI_HANDLE *device)
{
    EFI_STATUS status;
    if (fw_.enter(fake_service::locate_device_path, &status, (uintptr_t)protocol,
                  path ? (uintptr_t)*path : 0))
        return status;
    if (!protocol || !path || !*path || !device) {
        fw_.errors.push_back("LocateDevicePath with bad arguments");
        return EFI_INVALID_PARAMETER;
    }
    std::vector<uint8_t> given = path_bytes(*path);
    asked.push_back(given);
    const entry *best = nullptr;
    for (const entry &e : entries_) {
        // Leaves out the 4-byte end node, so stored paths need at least 4 bytes. An entry of 12 +
        // 4 bytes matches a given path of 12 + 8 + 4 on its first 12, and *path then moves 12
        // bytes on, to the 8-byte node. On equal lengths the entry added first wins.
        size_t length = e.path.size() - 4;
        if (e.protocol == *protocol && length <= given.size() - 4 &&
            memcmp(e.path.data(), given.data(), length) == 0 &&
            (!best || length > best->path.size() - 4))
            best = &e;
    }
    if (!best)
        return EFI_NOT_FOUND;
    *path = (EFI_DEVICE_PATH_PROTOCOL *)((uint8_t *)*path + best->path.size() - 4);
    *device = best->handle;
    return EFI_SUCCESS;
}

fake_load_file2::fake_load_file2(fake_firmware &fw, EFI_HANDLE on)
{
    memset(&protocol, 0, sizeof protocol);
    protocol.LoadFile = load_file_entry;
    handle = on ? on : fw.new_handle();
    // The firmware is handed the address of this member, so the object must stay in place while
    // the handle is used.
    fw.install_protocol(handle, EFI_LOAD_FILE2_PROTOCOL_GUID, &protocol);
}
