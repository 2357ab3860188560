// Device trees whose header is sound and whose contents are not: what a
// hostile or damaged "dtb=" file or firmware table may hold.
#pragma once

#include <stdint.h>

#include <vector>

// The property's length word replaced by length (0xfffffff4: -12).
void set_property_length(std::vector<uint8_t> &tree, const char *path, const char *name,
                         uint32_t length);

// The reservation map's terminating entry given a size, so that no entry
// ends it before the structure block. The tree needs an empty map or more.
void unterminate_reservations(std::vector<uint8_t> &tree);
