// Host stand-in for the image's link layout: a small image file in memory
// whose last word the tests can spoil.
#pragma once

#include <cstdint>

constexpr uint32_t fake_image_file_size = 0x2000;

// Writes the file's last word: the end marker when complete, else zeros.
void fake_image_set_complete(bool complete);
