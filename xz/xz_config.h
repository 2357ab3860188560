// The decoder's whole environment: byte copies, allocation and the CRC
// table's storage. Nothing else in xz/ depends on where it runs.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "common/byte_order.h"
#include "common/string.h"
#include "xz/crc32_table_size.h"

extern "C" {
// Allocation hooks. The decompressor's bump heap serves them in the image;
// host programs supply their own. Called only from xz_dec_init and
// xz_dec_end.
void *heap_alloc(int32_t size);
void heap_release(void *block);

// Defined outside the decoder (BSS in the image), filled by xz_crc32_init.
extern uint32_t crc32_table[XZ_CRC32_TABLE_ENTRIES];
}

#define xz_memcpy  memcpy
#define xz_memmove memmove
#define xz_memset  memset

#if defined(__GNUC__)
#define XZ_LIKELY(x)   __builtin_expect(!!(x), 1)
#define XZ_UNLIKELY(x) __builtin_expect(!!(x), 0)
#else
#define XZ_LIKELY(x)   (x)
#define XZ_UNLIKELY(x) (x)
#endif

// The stream's fields sit at any alignment: byte loads, from the one
// byte-order header.
#define xz_get_le32 load_le32
#define xz_get_be32 load_be32
