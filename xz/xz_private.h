// Interfaces between the decoder's parts: container (xz_dec_stream.cpp),
// LZMA2 (xz_dec_lzma2.cpp) and Arm BCJ (xz_dec_bcj_arm.cpp).
#pragma once

#include "xz/xz.h"
#include "xz/xz_config.h"

// ---- LZMA2 ----------------------------------------------------------------

struct xz_lzma2;

// A new block begins: the first chunk must reset the dictionary and set
// properties. dict_size_prop is the filter's property byte (already
// validated, <= 40; unused in single-call mode).
void xz_lzma2_begin_block(struct xz_lzma2 *s, uint8_t dict_size_prop);

// Decodes LZMA2 chunks from in[*in_pos..in_size) into out[*out_pos..out_size)
// up to and including the end-of-data control byte. The output buffer is the
// dictionary: matches reach back at most to the last dictionary reset.
// Returns XZ_STREAM_END at the end marker, else XZ_DATA_ERROR or
// XZ_BUF_ERROR. The positions are advanced past what was consumed/produced.
enum xz_ret xz_lzma2_decode(struct xz_lzma2 *s, const uint8_t *in, size_t *in_pos, size_t in_size,
                            uint8_t *out, size_t *out_pos, size_t out_size);

// ---- Arm BCJ ----------------------------------------------------------------

// Branch-filter state: whether the current block uses the filter. The
// filter runs over a block's whole output once LZMA2 has finished with it,
// because until then the unconverted bytes are LZMA2's dictionary.
struct xz_bcj {
    uint32_t active;
    uint32_t start_offset;
};

// Converts the BL targets in buf[0..size) from absolute back to relative;
// start_pos is the stream position of buf[0] as the encoder counted it. The
// last size % 4 bytes are never touched (the encoder left them as they were).
void xz_bcj_arm_decode(uint8_t *buf, size_t size, uint32_t start_pos);

// ---- a finished block's output -------------------------------------------------

// Arm BCJ decoding of buf[0..size) when arm_bcj (as xz_bcj_arm_decode) and
// the CRC-32 of the result, in one pass.
uint32_t xz_block_output(uint8_t *buf, size_t size, bool arm_bcj, uint32_t start_pos);
// The same in one word-at-a-time pass; buf must be 4-byte aligned.
uint32_t xz_block_output_words(uint8_t *buf, size_t size, bool arm_bcj, uint32_t start_pos);
