// libFuzzer target: the kernel's tree built from a source the stub did not
// make, with any load options. Input: byte 0 chooses the source (bit 0
// set: a "dtb=" file on the boot volume, named ahead of the fuzzed options;
// clear: the firmware's device-tree table), bytes 1-2 (little-endian) the
// load options' size in bytes, then the options, then the tree. The
// firmware's table is a heap block of exactly the size its header states,
// so the sanitizer sees any read past it; the file is read as the stub
// reads it. A tree that is built must pass the structure check, have
// "/chosen", and pass libfdt's full check whenever its source did.
//
// Run by hand: tests/host/common/run_tree_fuzz.sh build/host/tests/host/efi_stub/fuzz_kernel_tree .
// WORKDIR 60 kernel-tree
#include <libfdt.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "common/byte_order.h"
#include "common/device_tree_check.h"
#include "efi_stub/cmdline.h"
#include "efi_stub/dtb_files.h"
#include "efi_stub/fdt_build.h"
#include "efi_stub/fdt_exit.h"
#include "efi_stub/placement.h"
#include "efi_stub/stub_globals.h"
#include "fake_file_system.h"
#include "fake_firmware.h"

namespace {

// The firmware keeps at least a header's worth at its table.
const size_t HEADER_SIZE = 40;

uint8_t *kernel_tree_buffer()
{
    static std::unique_ptr<uint64_t[]> buffer(new uint64_t[NEW_TREE_SIZE / 8]);
    return reinterpret_cast<uint8_t *>(buffer.get());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t length)
{
    if (length < 3)
        return 0;
    const bool from_file = data[0] & 1;
    // Whole UTF-16 units only.
    const size_t options_size = std::min<size_t>(load_le16(data + 1), length - 3) & ~size_t(1);
    const uint8_t *tree = data + 3 + options_size;
    const size_t tree_size = length - 3 - options_size;

    std::unique_ptr<uint8_t[]> firmware_tree;
    if (!from_file) {
        size_t block = std::max(tree_size, HEADER_SIZE);
        if (tree_size >= 8 && load_be32(tree) == 0xd00dfeed) {
            const uint32_t total = load_be32(tree + 4);
            if (total > tree_size)
                return 0;
            block = std::max<size_t>(total, HEADER_SIZE);
        }
        firmware_tree.reset(new uint8_t[block]());
        memcpy(firmware_tree.get(), tree, std::min(block, tree_size));
    }

    fake_firmware fw;
    system_table = fw.system_table();
    EFI_HANDLE device = fw.new_handle();
    fake_file_system fs(fw, device);

    std::u16string text = from_file ? u"dtb=t.dtb " : u"";
    for (size_t at = 0; at < options_size; at += 2)
        text.push_back(char16_t(load_le16(data + 3 + at)));
    // A block of exactly the options' size.
    std::unique_ptr<char16_t[]> options(new char16_t[text.size()]);
    std::copy(text.begin(), text.end(), options.get());
    EFI_LOADED_IMAGE_PROTOCOL image{};
    image.DeviceHandle = device;
    image.LoadOptions = text.empty() ? nullptr : options.get();
    image.LoadOptionsSize = uint32_t(2 * text.size());

    uint32_t cmdline_size = 0;
    char *cmdline = load_options_to_command_line(&image, &cmdline_size);
    if (!cmdline)
        abort();

    const void *source = nullptr;
    uint32_t source_size = 0, file_addr = 0, file_size = 0;
    if (from_file) {
        fs.files[u"t.dtb"] = std::vector<uint8_t>(tree, tree + tree_size);
        if (load_option_files(&image, u"dtb=", 8, 0xffffffffu, 0xffffffffu, &file_addr,
                              &file_size) == EFI_SUCCESS) {
            source = (const void *)(uintptr_t)file_addr;
            source_size = file_size;
        }
    } else {
        fw.add_configuration_table(EFI_DTB_TABLE_GUID, firmware_tree.get());
        source = tree_from_config_table(&source_size);
    }

    uint8_t *kernel_tree = kernel_tree_buffer();
    if (build_kernel_tree(kernel_tree, NEW_TREE_SIZE, source, source_size, cmdline, 0x48000000,
                          0x100000)) {
        // Walkable with "/chosen", and as sound in libfdt's full check as
        // the source was (a new tree counts as sound).
        const bool source_sound = !source || fdt_check_full(source, source_size) == 0;
        if (check_device_tree(kernel_tree) != tree_fault::none ||
            fdt_path_offset(kernel_tree, "/chosen") < 0 ||
            (source_sound && fdt_check_full(kernel_tree, NEW_TREE_SIZE) != 0))
            abort();
    }

    free_page_span(file_size, file_addr);
    fw.free_pool(cmdline);
    for (const std::string &problem : fw.problems()) {
        fprintf(stderr, "firmware misuse: %s\n", problem.c_str());
        abort();
    }
    system_table = nullptr;
    return 0;
}
