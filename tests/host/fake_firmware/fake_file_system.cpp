/*
 * Serves files from an in-memory map through the UEFI file protocols and records misuse in the
 * firmware's error list. OpenVolume gives a root handle, Open on that root gives file handles, and
 * Read and GetInfo work on those by looking the name up in files. The static entry functions turn
 * an interface pointer back into its fake and call the method of the same purpose. Handles stay in
 * handles_ after Close, so late use and a second Close can be recognised.
 */
#include "fake_file_system.h"

#include <string.h>

#include <algorithm>

namespace {

// Declared ahead because open_volume_entry() needs it before the map it reads is defined.
fake_file_system *owner_of(EFI_SIMPLE_FILE_SYSTEM_PROTOCOL *self);

EFI_STATUS EFIAPI open_volume_entry(EFI_SIMPLE_FILE_SYSTEM_PROTOCOL *self, EFI_FILE_PROTOCOL **root)
{
    return owner_of(self)->open_volume(root);
}
EFI_STATUS EFIAPI open_entry(EFI_FILE_PROTOCOL *self, EFI_FILE_PROTOCOL **file, const CHAR16 *name,
                             uint64_t mode, uint64_t attributes)
{
    fake_file *f = (fake_file *)self;
    return f->fs->open(f, file, name, mode, attributes);
}
EFI_STATUS EFIAPI close_entry(EFI_FILE_PROTOCOL *self)
{
    fake_file *f = (fake_file *)self;
    return f->fs->close(f);
}
EFI_STATUS EFIAPI read_entry(EFI_FILE_PROTOCOL *self, UINTN *size, void *buffer)
{
    fake_file *f = (fake_file *)self;
    return f->fs->read(f, size, buffer);
}
EFI_STATUS EFIAPI get_info_entry(EFI_FILE_PROTOCOL *self, const EFI_GUID *type, UINTN *size,
                                 void *buffer)
{
    fake_file *f = (fake_file *)self;
    return f->fs->get_info(f, type, size, buffer);
}

// The volume protocol is not the first member of fake_file_system, so its address cannot be cast
// to the fake as a file's can; this map leads back instead.
std::map<EFI_SIMPLE_FILE_SYSTEM_PROTOCOL *, fake_file_system *> owners;

fake_file_system *owner_of(EFI_SIMPLE_FILE_SYSTEM_PROTOCOL *self)
{
    // at() throws for a protocol that no constructor registered.
    return owners.at(self);
}

} // namespace

fake_file_system::fake_file_system(fake_firmware &fw, EFI_HANDLE device) : fw_(fw)
{
    // Entries not set below stay null, so a stub that calls another service of this protocol
    // crashes at once.
    memset(&protocol, 0, sizeof protocol);
    protocol.OpenVolume = open_volume_entry;
    // The map and the firmware both keep the address of protocol, so the object must stay where it
    // was built.
    owners[&protocol] = this;
    fw.install_protocol(device, EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID, &protocol);
}

size_t fake_file_system::open_handles() const
{
    size_t n = 0;
    // Root handles count too: a volume that was opened must be closed like a file.
    for (const fake_file &f : handles_)
        n += !f.closed;
    return n;
}

fake_file *fake_file_system::new_file(bool is_volume, const std::u16string &name)
{
    // Growing a deque at its end leaves the earlier elements in place, so interface pointers
    // already handed out remain valid. A vector could move them.
    handles_.emplace_back();
    fake_file &f = handles_.back();
    // Only the protocol is cleared; a memset over the whole fake_file would destroy its string.
    memset(&f.protocol, 0, sizeof f.protocol);
    f.protocol.Open = open_entry;
    f.protocol.Close = close_entry;
    f.protocol.Read = read_entry;
    f.protocol.GetInfo = get_info_entry;
    f.fs = this;
    f.is_volume = is_volume;
    f.name = name;
    return &f;
}

EFI_STATUS fake_file_system::open_volume(EFI_FILE_PROTOCOL **root)
{
    if (!root)
        return EFI_INVALID_PARAMETER;
    if (open_volume_status != EFI_SUCCESS)
        return open_volume_status;
    // Counts successful opens only, unlike reads, which also counts reads that are made to fail.
    volumes_opened++;
    *root = &new_file(true, u"")->protocol;
    return EFI_SUCCESS;
}

EFI_STATUS fake_file_system::open(fake_file *directory, EFI_FILE_PROTOCOL **file,
                                  const CHAR16 *name, uint64_t mode, uint64_t attributes)
{
    // Only the root is a directory here, so names are looked up whole and never relative to a file
    // handle.
    if (directory->closed || !directory->is_volume || !file || !name) {
        fw_.errors.push_back("Open with bad arguments or on a closed volume");
        return EFI_INVALID_PARAMETER;
    }
    // Noted as a problem, but the open goes on, so the test still sees what the stub does next.
    if (mode != EFI_FILE_MODE_READ || attributes != 0)
        fw_.errors.push_back("Open for anything but reading");
    std::u16string n(name);
    // Recorded before the lookup, so opened also lists names that were not found.
    opened.push_back(n);
    // unopenable wins over files, which lets a test have a file that exists but does not open.
    if (unopenable.count(n) || !files.count(n))
        return EFI_NOT_FOUND;
    *file = &new_file(false, n)->protocol;
    return EFI_SUCCESS;
}

EFI_STATUS fake_file_system::close(fake_file *file)
{
    if (file->closed) {
        fw_.errors.push_back("Close of a file handle already closed");
        return EFI_INVALID_PARAMETER;
    }
    file->closed = true;
    return EFI_SUCCESS;
}

EFI_STATUS fake_file_system::read(fake_file *file, UINTN *size, void *buffer)
{
    if (file->closed || file->is_volume || !size) {
        fw_.errors.push_back("Read of a closed handle or of the volume");
        return EFI_INVALID_PARAMETER;
    }
    reads++;
    const uint64_t start = (uint64_t)(uintptr_t)buffer;
    // A buffer in the arena must have room for the whole size asked for, even if the file is
    // shorter: 8192 bytes asked into a 4096-byte allocation is a problem although the file has 10.
    // Buffers elsewhere are not checked.
    if (start >= fake_memory::arena_base() &&
        start < fake_memory::arena_base() + fake_memory::arena_size() &&
        !fw_.memory.allocated(start, *size))
        fw_.errors.push_back("Read told of " + std::to_string(*size) +
                             " bytes, beyond the pages of its buffer");
    if (read_status != EFI_SUCCESS)
        return read_status;
    const std::vector<uint8_t> &contents = files.at(file->name);
    uint64_t left = contents.size() - file->position;
    // The smallest of request, rest and chunk. With 10 bytes, a chunk of 4 and requests of 8, the
    // reads give 4, 4, 2 and then 0, which marks the end of the file.
    uint64_t n = std::min<uint64_t>({(uint64_t)*size, left, (uint64_t)read_chunk});
    if (n)
        memcpy(buffer, contents.data() + file->position, n);
    // Moves by the bytes really delivered, not by the overclaimed size, so position never passes
    // the end and left cannot wrap.
    file->position += n;
    *size = n + read_overclaim;
    // The overclaim applies to one successful Read and is then spent.
    read_overclaim = 0;
    return EFI_SUCCESS;
}

EFI_STATUS fake_file_system::get_info(fake_file *file, const EFI_GUID *type, UINTN *size,
                                      void *buffer)
{
    if (file->closed || !type || !(*type == EFI_FILE_INFO_ID) || !size) {
        fw_.errors.push_back("GetInfo with bad arguments");
        return EFI_INVALID_PARAMETER;
    }
    if (get_info_status != EFI_SUCCESS)
        return get_info_status;
    // The name follows the fixed part as UTF-16 with its NUL, so a name of 4 units adds 10 bytes.
    size_t needed = sizeof(EFI_FILE_INFO) + 2 * (file->name.size() + 1);
    // A first call with size 0 learns the needed size here; nothing is written to buffer.
    if (*size < needed) {
        *size = needed;
        return EFI_BUFFER_TOO_SMALL;
    }
    EFI_FILE_INFO info = {};
    info.Size = needed;
    // Changes only what is reported. Read still goes by the real contents, so a test can make the
    // two disagree.
    auto reported = reported_size.find(file->name);
    info.FileSize = reported != reported_size.end() ? reported->second
                                                    : files.at(file->name).size();
    info.PhysicalSize = info.FileSize;
    memcpy(buffer, &info, sizeof info);
    memcpy((uint8_t *)buffer + sizeof info, file->name.c_str(), 2 * (file->name.size() + 1));
    *size = needed;
    return EFI_SUCCESS;
}
