// Shared helpers of the XZ decoder tests: sample payloads, one-call decoding and small edits of
// stream structures.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "tests/host/support/host_files.h"
#include "xz/xz.h"

using Bytes = std::vector<uint8_t>;

// Deterministic sample data.
Bytes text_like(size_t size, uint32_t seed);     // words and lines, compressible
Bytes arm_code_like(size_t size, uint32_t seed); // A32 words with many BL instructions
Bytes random_bytes(size_t size, uint32_t seed);  // incompressible

struct DecodeResult {
    xz_ret ret;
    size_t in_pos;
    size_t out_pos;
    Bytes out; // out_pos bytes on success
};

// One xz_dec_run over the whole input into a buffer of out_size bytes.
DecodeResult xz_decode(const Bytes &in, size_t out_size);

// Stream surgery on a valid single-stream file.
struct StreamLayout {
    size_t block_header; // offset of the first block header
    size_t block_header_size;
    size_t index;      // offset of the index indicator
    size_t index_size; // through its CRC32
    size_t footer;
};
StreamLayout stream_layout(const Bytes &stream);

// Recomputes the CRC32 that ends the size-byte region at start.
void fix_crc(Bytes &stream, size_t start, size_t size_with_crc);
