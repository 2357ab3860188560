/* clang-format off */
/*
 * section_map constants of the cache routines.
 */
#pragma once

#include "common/arm_registers.h"
#include "image/layout.h"

/* One word per MiB of the address space. */
#define SECTION_MAP_ENTRIES	(TRANSLATION_TABLE_ROOM / 4)
#define SECTION_WINDOW_MIBS	256
#define SECTION_AP_RW		0xc00
#define SECTION_UNCACHED_ATTRS	0x12
#define SECTION_ATTRS_V4	0x1e
#define SECTION_ATTRS_V7	0x0e
