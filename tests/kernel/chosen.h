// The "/chosen" node of the device tree the kernel received: the command
// line and the boot facts an EFI stub writes there.
#pragma once

#include <stdint.h>

#include "tests/kernel/console.h"

// Prints one line per property of "/chosen" ("chosen.NAME=VALUE": text
// with blanks as %20, numbers in hex) and, when the initial RAM disk
// properties are there, the CRC32 of its bytes. Nothing for a tree without
// "/chosen".
void report_chosen(Console &out, const uint8_t *tree);
