// Host stand-ins for the image's BSS globals and its global offset table.
#pragma once

#include "decompressor/globals.h"

#include <cstdint>
#include <string>
#include <vector>

namespace host {
extern uintptr_t heap_limit, heap_start, kernel_dest, heap_next;
extern uint32_t machine_number;
extern int32_t heap_live_count;
extern std::vector<std::string> halt_messages;

// Clears the globals as the start-up code does and points the table's
// payload entries at the given bytes.
void reset_globals(const std::vector<uint8_t> &payload = {});
} // namespace host
