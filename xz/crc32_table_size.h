/* clang-format off */
/*
 * The CRC-32 table's size: one 32-bit word for each byte value. Preprocessor
 * lines only: the decompressor's BSS list (assembly, linker script) reserves
 * the table, the decoder and the host programs declare it.
 */
#pragma once

#define XZ_CRC32_TABLE_ENTRIES	256
#define XZ_CRC32_TABLE_BYTES	(XZ_CRC32_TABLE_ENTRIES * 4)
