#include "decompressor_globals.h"

#include <stdexcept>

#include "xz/crc32_table_size.h"

extern "C" uint32_t crc32_table[XZ_CRC32_TABLE_ENTRIES];
uint32_t crc32_table[XZ_CRC32_TABLE_ENTRIES];

namespace host {
using ::crc32_table;
uintptr_t heap_limit, heap_start, kernel_dest, heap_next;
uint32_t machine_number;
int32_t heap_live_count;
std::vector<std::string> halt_messages;
static std::vector<uint8_t> payload_copy;
// The payload entries bound an empty payload until reset_globals points
// them at one.
static uint8_t no_payload[1];
static uint8_t (&payload_start)[1] = no_payload, (&payload_end)[1] = no_payload;

struct Halted : std::runtime_error {
    Halted() : std::runtime_error("halted") {}
};

// Records the message and ends the decode as the real halt would.
static void halt_with_message(const char *message)
{
    halt_messages.emplace_back(message);
    throw Halted();
}

void reset_globals(const std::vector<uint8_t> &payload)
{
    heap_limit = heap_start = kernel_dest = heap_next = 0;
    machine_number = 0;
    heap_live_count = 0;
    halt_messages.clear();
    payload_copy = payload;
    decompressor_got[GOT_PAYLOAD_START] = reinterpret_cast<uintptr_t>(payload_copy.data());
    decompressor_got[GOT_PAYLOAD_END] = reinterpret_cast<uintptr_t>(payload_copy.data() +
                                                                    payload_copy.size());
}
} // namespace host

extern "C" uintptr_t decompressor_got[GOT_ENTRIES];
// Each entry holds the address of the host object of the same name.
uintptr_t decompressor_got[GOT_ENTRIES] = {
#define HOST_ADDRESS(entry, symbol) reinterpret_cast<uintptr_t>(&host::symbol),
    DECOMPRESSOR_GOT(HOST_ADDRESS)
#undef HOST_ADDRESS
};
