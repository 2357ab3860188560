// Fixture for tests of the whole boot sequence: a fake firmware offering
// everything the entry can take and must give back on a failure (a
// graphics output, an initial RAM disk, a volume with a device tree file)
// and a leak check that accounts for every pool block and page span left
// at the end, whether or not boot services were exited.
#pragma once

#include <stdint.h>

#include <set>
#include <string>
#include <vector>

#include "fake_cpu_regs.h"
#include "fake_file_system.h"
#include "fake_graphics.h"
#include "fake_load_file2.h"
#include "fake_reentry.h"
#include "fake_variables.h"
#include "stub_test.h"

inline const EFI_GUID MEMRESERVE_TABLE_GUID = {
    0x888eb0c6, 0x8ede, 0x4ff5, {0xa8, 0xf0, 0x9a, 0xee, 0x5c, 0xb9, 0x77, 0xc2}};

std::string hex(uint64_t value);
// The GUID an argument of a recorded call points to; valid during the call
// only when it lives on the caller's stack.
inline const EFI_GUID &guid_at(uint64_t address)
{
    return *(const EFI_GUID *)(uintptr_t)address;
}

std::vector<uint8_t> small_tree(const char *marker, uint32_t total_size = 0);
std::string marker_of(const void *tree);
size_t occurrences(const std::string &text, const std::string &what);

class stub_entry_test : public stub_test {
protected:
    // Sizes chosen so that each page span tells its owner by its length.
    static constexpr uint32_t INITRD_BYTES = 10000;    // 3 pages
    static constexpr uint32_t BOARD_TREE_BYTES = 5000; // 2 pages

    fake_variables variables{fw};
    fake_device_paths device_paths{fw};
    fake_load_file2 initrd{fw};
    fake_graphics screens{fw};
    EFI_HANDLE image_handle = fw.new_handle();
    EFI_HANDLE device = fw.new_handle();
    fake_file_system fs{fw, device};
    EFI_LOADED_IMAGE_PROTOCOL image = {};
    std::u16string options;
    std::vector<uint8_t> firmware_tree = small_tree("firmware");
    bool booted = false;
    // Blocks and page starts a test leaves allocated knowingly.
    std::set<uint64_t> kept_on_purpose;

    void SetUp() override;
    void TearDown() override;

    EFI_STATUS boot(const std::u16string &command_line);
    // The command line as the stub made it: 8-bit, NUL-terminated.
    std::string command_line() const { return std::string(options.begin(), options.end()); }

    // What is left allocated that the outcome does not account for. After
    // a hand-over the kernel keeps the command line, the first and the
    // final memory map, its region, the new tree, the initial RAM disk and
    // a "dtb=" buffer; after a failure only the tables stay, and the final
    // map when ExitBootServices was tried.
    std::vector<std::string> leaks();

private:
    std::vector<std::string> leaks_after_hand_over();
    std::vector<std::string> leaks_after_failure();
    void release_everything_left();
};
