/* clang-format off */
/*
 * The decompressor's data, listed once; the table's order and BSS's order
 * are fixed. Each user passes a macro that turns a row into what it needs:
 * the enum and the table words, the BSS reservation, the link-time checks
 * and what the tests compare the image with. Preprocessor lines only: C++,
 * assembly and the linker script include this.
 *
 * DECOMPRESSOR_GOT(ENTRY): ENTRY(index name, symbol whose link address the
 * word holds), in table order.
 * DECOMPRESSOR_BSS(VARIABLE): VARIABLE(name, size in bytes), in BSS order.
 */
#pragma once

#include "xz/crc32_table_size.h"

#define DECOMPRESSOR_GOT(ENTRY) \
	ENTRY(GOT_PAYLOAD_END, payload_end)		/* just past payload_size_word */ \
	ENTRY(GOT_HEAP_NEXT, heap_next) \
	ENTRY(GOT_PAYLOAD_START, payload_start)		/* first byte of the XZ stream */ \
	ENTRY(GOT_HEAP_LIVE_COUNT, heap_live_count) \
	ENTRY(GOT_CRC32_TABLE, crc32_table) \
	ENTRY(GOT_HEAP_LIMIT, heap_limit) \
	ENTRY(GOT_HALT, halt_with_message)		/* the decoder's error callback */ \
	ENTRY(GOT_KERNEL_DEST, kernel_dest) \
	ENTRY(GOT_MACHINE_NUMBER, machine_number) \
	ENTRY(GOT_HEAP_START, heap_start)

#define DECOMPRESSOR_BSS(VARIABLE) \
	VARIABLE(heap_limit, 4) \
	VARIABLE(heap_start, 4) \
	VARIABLE(kernel_dest, 4) \
	VARIABLE(machine_number, 4) \
	VARIABLE(crc32_table, XZ_CRC32_TABLE_BYTES) \
	VARIABLE(heap_live_count, 4) \
	VARIABLE(heap_next, 4)
