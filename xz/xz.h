// XZ decoder: the whole public interface.
//
// Decodes one .xz stream whose input and output both lie in memory
// (single-call mode). Supported: check types none and CRC32; filter chains
// LZMA2 alone or Arm BCJ followed by LZMA2. The output buffer doubles as the
// LZMA2 dictionary, so no dictionary memory is ever allocated; the decoder's
// own state is three blocks taken at xz_dec_init (see xz_config.h).
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// How the caller hands over input and output. Only XZ_SINGLE is built:
// xz_dec_init returns NULL for the other two.
enum xz_mode {
    // Whole input and whole output in memory; one xz_dec_run per stream.
    XZ_SINGLE,
    // Multi-call with a preallocated dictionary (not supported).
    XZ_PREALLOC,
    // Multi-call with a dictionary allocated on demand (not supported).
    XZ_DYNALLOC
};

enum xz_ret {
    // Never returned in single-call mode: a stream is decoded to its end or
    // refused.
    XZ_OK = 0,
    // The stream's footer has been decoded and every check passed. in_pos is
    // just past the footer (nothing behind it was read), out_pos just past
    // the last decoded byte.
    XZ_STREAM_END = 1,
    // Never returned: check types other than none and CRC32 are refused as
    // XZ_OPTIONS_ERROR.
    XZ_UNSUPPORTED_CHECK = 2,
    // Never returned by xz_dec_run (xz_dec_init reports a refused allocation
    // by returning NULL).
    XZ_MEM_ERROR = 3,
    // Never returned: single-call mode has no dictionary limit.
    XZ_MEMLIMIT_ERROR = 4,
    // The input does not begin with the .xz magic bytes.
    XZ_FORMAT_ERROR = 5,
    // Valid-looking .xz that uses something this decoder does not build:
    // a check type other than none/CRC32, reserved stream or block flag bits,
    // a filter other than Arm BCJ (without properties, or with start offset
    // 0) before LZMA2, more than two filters, non-zero block header padding,
    // or an LZMA2 dictionary size property above 40.
    XZ_OPTIONS_ERROR = 6,
    // Corrupt stream: CRC32 mismatch of a header, block, index or footer,
    // malformed LZMA2 or LZMA data, a match reaching before the start of the
    // output, non-zero block or index padding, sizes that disagree with the
    // block header or the index, a footer that disagrees with the header.
    XZ_DATA_ERROR = 7,
    // The input ends before the stream does, or the output buffer is too
    // small for the decoded data.
    XZ_BUF_ERROR = 8
};

// Input and output of one xz_dec_run. Positions are offsets, so out_size may
// be 0xFFFFFFFF ("no bound") on a 32-bit machine: the decoder never forms
// out + out_size. On any result other than XZ_STREAM_END both positions are
// restored to their values at the call; the output bytes are then undefined.
struct xz_buf {
    const uint8_t *in;
    size_t in_pos;
    size_t in_size;

    uint8_t *out;
    size_t out_pos;
    size_t out_size;
};

struct xz_dec;

// Fills crc32_table (reflected CRC-32, polynomial 0xEDB88320). Must run
// before the first xz_dec_run.
void xz_crc32_init(void);

// CRC-32 of buf[0..size), continuing from crc (0 to start).
uint32_t xz_crc32(const uint8_t *buf, size_t size, uint32_t crc);

// Allocates the decoder: three blocks, in this order, from heap_alloc.
// dict_max is ignored (single-call mode needs no dictionary). NULL when the
// mode is not XZ_SINGLE or an allocation fails; blocks already taken are
// then released.
struct xz_dec *xz_dec_init(enum xz_mode mode, uint32_t dict_max);

// Decodes one complete stream from b->in + b->in_pos into b->out + b->out_pos.
// Bytes after the stream's footer are never read.
enum xz_ret xz_dec_run(struct xz_dec *s, struct xz_buf *b);

// Releases the three blocks. NULL is accepted.
void xz_dec_end(struct xz_dec *s);

#ifdef __cplusplus
}
#endif
