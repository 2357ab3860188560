// libFuzzer target: the RAM-base walk over a boot loader's tree, through the
// structure check and the host's libfdt as the image runs them. Input: the
// guess (4 bytes, big-endian), then the boot data. The boot data ends
// where an inaccessible page begins, so any read past it faults; a tree is
// cut to the total size its header states (a boot loader hands over at
// least that much).
//
// Run by hand: tests/host/common/run_tree_fuzz.sh
// build/host/tests/host/decompressor/fuzz_memory_base . WORKDIR 60 memory-base
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include "common/byte_order.h"
#include "decompressor/memory_base.h"

namespace {

const size_t MAX_BOOT_DATA = 1 << 20;

// Room for the largest input, followed by a guard page.
uint8_t *guard_page()
{
    static uint8_t *guard = [] {
        const size_t page = size_t(sysconf(_SC_PAGESIZE));
        const size_t room = (MAX_BOOT_DATA + page - 1) / page * page;
        void *area = mmap(nullptr, room + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                          -1, 0);
        if (area == MAP_FAILED)
            abort();
        uint8_t *end = static_cast<uint8_t *>(area) + room;
        if (mprotect(end, page, PROT_NONE) != 0)
            abort();
        return end;
    }();
    return guard;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t length)
{
    // The start-up code reads the magic word of whatever r2 points at.
    if (length < 4 + 4)
        return 0;
    const uint32_t guess = load_be32(data);
    const uint8_t *boot_data = data + 4;
    size_t size = length - 4;
    if (size > MAX_BOOT_DATA)
        return 0;
    if (load_be32(boot_data) == 0xd00dfeed) {
        if (size < 8)
            return 0;
        const uint32_t total = load_be32(boot_data + 4);
        if (total > size)
            return 0;
        size = total < 8 ? 8 : total;
    }

    uint8_t *placed = guard_page() - size;
    memcpy(placed, boot_data, size);
    const uint32_t base = memory_base_from_tree(guess, placed);
    // Either the guess stands or the base is a 2 MiB boundary.
    if (base != guess && (base & 0x1fffff) != 0)
        abort();
    return 0;
}
