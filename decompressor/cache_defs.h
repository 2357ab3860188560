/*
 * section_map constants of the cache routines.
 */
#pragma once

#include "common/arm_registers.h"

#define SECTION_MAP_SIZE	0x4000
#define SECTION_MAP_ENTRIES	4096
#define SECTION_WINDOW_MIBS	256
#define SECTION_AP_RW		0xc00
#define SECTION_UNCACHED_ATTRS	0x12
#define SECTION_ATTRS_V4	0x1e
#define SECTION_ATTRS_V7	0x0e
