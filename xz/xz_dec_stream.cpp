// The .xz container: stream header, blocks (header, LZMA2 data, padding,
// check), index and footer, decoded in one pass over an input that is
// wholly in memory. Blocks are summarised as they are decoded (count, size
// sums and a CRC-32 over the records) and the index must summarise alike.
#include "xz/xz_private.h"

namespace {

constexpr size_t kStreamHeaderSize = 12;
constexpr size_t kStreamFooterSize = 12;
constexpr uint8_t kCheckNone = 0;
constexpr uint8_t kCheckCrc32 = 1;
constexpr uint64_t kFilterArm = 0x07;
constexpr uint64_t kFilterLzma2 = 0x21;
constexpr uint8_t kDictSizePropMax = 40;

// What the decoded blocks and the index must agree on.
struct IndexSummary {
    uint64_t records;
    // Unpadded size is block header plus compressed data plus check; the zero padding between data
    // and check is left out.
    uint64_t unpadded_sum;
    uint64_t uncompressed_sum;
    uint32_t records_crc;
};

} // namespace

// Owns bcj and lzma2, which are separate heap blocks released in xz_dec_end. The flags, check type
// and both summaries belong to one stream and are set again while the next one is decoded.
struct xz_dec {
    struct xz_bcj *bcj;
    struct xz_lzma2 *lzma2;
    uint32_t mode;
    uint8_t stream_flags[2];
    uint8_t check_type;
    IndexSummary blocks;
    IndexSummary index;
};

// The three blocks have fixed sizes, so that the heap's layout (and the
// smallest arena that works) does not depend on how the structures are
// packed: 29,720 bytes in all, each block a multiple of 4.
constexpr int32_t kDecoderBlock = 1208;
constexpr int32_t kBranchFilterBlock = 56;
constexpr int32_t kLzma2Block = 28456;
static_assert(sizeof(xz_dec) <= kDecoderBlock, "decoder state exceeds its block");
static_assert(sizeof(xz_bcj) <= kBranchFilterBlock, "branch-filter state exceeds its block");
static_assert(kDecoderBlock % 4 == 0 && kBranchFilterBlock % 4 == 0 && kLzma2Block % 4 == 0,
              "blocks must stay 4-byte multiples");

// Returns null for any mode but XZ_SINGLE or when an allocation fails, after releasing whatever
// was already obtained. dict_max has no effect, since LZMA2 uses the output buffer itself as its
// dictionary. Of the decoder's own plain fields only mode is set here; the rest get their values
// in decode_stream and decode_index.
extern "C" struct xz_dec *xz_dec_init(enum xz_mode mode, uint32_t dict_max)
{
    (void)dict_max;
    if (mode != XZ_SINGLE)
        return nullptr;

    xz_dec *s = static_cast<xz_dec *>(heap_alloc(kDecoderBlock));
    if (!s)
        return nullptr;
    s->bcj = static_cast<xz_bcj *>(heap_alloc(kBranchFilterBlock));
    if (!s->bcj) {
        heap_release(s);
        return nullptr;
    }
    // The LZMA2 part checks its own size against the block (static_assert).
    s->lzma2 = static_cast<xz_lzma2 *>(heap_alloc(kLzma2Block));
    if (!s->lzma2) {
        heap_release(s->bcj);
        heap_release(s);
        return nullptr;
    }
    s->mode = (uint32_t)mode;
    return s;
}

// Accepts null. The two parts go first because their pointers are read out of s.
extern "C" void xz_dec_end(struct xz_dec *s)
{
    if (!s)
        return;
    heap_release(s->lzma2);
    heap_release(s->bcj);
    heap_release(s);
}

// Variable-length integer: 7 bits a byte, low bits first, at most 9 bytes,
// no redundant trailing zero byte.
static enum xz_ret read_vli(const uint8_t *in, size_t *pos, size_t end, uint64_t *value)
{
    // Nine groups of 7 bits fill at most 63 bits, so the shift never overflows. Example: 0xAC 0x02
    // gives 0x2C + (2 << 7) = 300.
    uint64_t v = 0;
    for (uint32_t i = 0; i < 9; ++i) {
        // Running out of input is XZ_BUF_ERROR, distinct from a malformed number. On either
        // failure *value is left unwritten, while *pos may already have moved.
        if (*pos == end)
            return XZ_BUF_ERROR;
        const uint32_t byte = in[(*pos)++];
        v |= (uint64_t)(byte & 0x7F) << (7 * i);
        if (!(byte & 0x80)) {
            // A final zero byte adds nothing, so 0x80 0x00 is refused as a longer spelling of 0.
            // The single byte 0x00 is the valid form.
            if (byte == 0 && i != 0)
                return XZ_DATA_ERROR;
            *value = v;
            return XZ_OK;
        }
    }
    return XZ_DATA_ERROR;
}

static void put_le64(uint8_t *p, uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        p[i] = (uint8_t)(v >> (8 * i));
}

// Chains one record into the running CRC as 16 little-endian bytes. Both decode_block and
// decode_index come through here, so equal records in equal order give equal summaries without a
// list of blocks being kept.
static void add_record(IndexSummary *sum, uint64_t unpadded, uint64_t uncompressed)
{
    uint8_t record[16];
    put_le64(record, unpadded);
    put_le64(record + 8, uncompressed);
    sum->records_crc = xz_crc32(record, sizeof(record), sum->records_crc);
    sum->records += 1;
    sum->unpadded_sum += unpadded;
    sum->uncompressed_sum += uncompressed;
}

static bool same_summary(const IndexSummary &a, const IndexSummary &b)
{
    return a.records == b.records && a.unpadded_sum == b.unpadded_sum &&
           a.uncompressed_sum == b.uncompressed_sum && a.records_crc == b.records_crc;
}

// Skips zero bytes until pos - start is a multiple of 4.
static enum xz_ret skip_padding(const uint8_t *in, size_t *pos, size_t in_size, size_t start)
{
    // Consumes at most three bytes. With start 24 and *pos 125, 101 bytes have been used, so three
    // zeros are skipped and *pos ends at 128.
    while (((*pos - start) & 3) != 0) {
        if (*pos == in_size)
            return XZ_BUF_ERROR;
        if (in[(*pos)++] != 0)
            return XZ_DATA_ERROR;
    }
    return XZ_OK;
}

namespace {

struct BlockHeader {
    size_t size;
    bool has_compressed_size;
    bool has_uncompressed_size;
    bool arm_bcj;
    uint8_t dict_size_prop;
    uint64_t compressed_size;
    uint64_t uncompressed_size;
};

} // namespace

// Parses the block header at in[pos] (first byte non-zero).
static enum xz_ret parse_block_header(const uint8_t *in, size_t pos, size_t in_size, BlockHeader *h)
{
    // The first byte counts 4-byte units less one: 2 means (2 + 1) * 4 = 12 bytes, CRC included.
    // As the caller has ruled out 0, the size is at least 8 and the flags byte read below lies
    // before the CRC.
    const size_t size = ((size_t)in[pos] + 1) * 4;
    if (in_size - pos < size)
        return XZ_BUF_ERROR;
    const uint8_t *hdr = in + pos;
    // The CRC comes before any field is interpreted, so damage is reported as XZ_DATA_ERROR, and
    // XZ_OPTIONS_ERROR is left for intact headers that ask for something unsupported.
    if (xz_crc32(hdr, size - 4, 0) != xz_get_le32(hdr + size - 4))
        return XZ_DATA_ERROR;

    const uint32_t flags = hdr[1];
    if (flags & 0x3C)
        return XZ_OPTIONS_ERROR;
    // The low two bits hold the filter count less one. Two is the limit: an optional ARM filter
    // followed by LZMA2.
    const uint32_t filters = (flags & 3) + 1;
    if (filters > 2)
        return XZ_OPTIONS_ERROR;

    h->size = size;
    // When a flag is clear, the matching size field in h stays unset, so test the flag before
    // reading the size.
    h->has_compressed_size = (flags & 0x40) != 0;
    h->has_uncompressed_size = (flags & 0x80) != 0;
    h->arm_bcj = false;
    size_t p = 2;
    const size_t end = size - 4;
    // A field that runs into the CRC is a corrupt header, not a short input.
    if (h->has_compressed_size &&
        (read_vli(hdr, &p, end, &h->compressed_size) != XZ_OK || h->compressed_size == 0))
        return XZ_DATA_ERROR;
    if (h->has_uncompressed_size && read_vli(hdr, &p, end, &h->uncompressed_size) != XZ_OK)
        return XZ_DATA_ERROR;

    for (uint32_t f = 0; f < filters; ++f) {
        uint64_t id, props_size;
        if (read_vli(hdr, &p, end, &id) != XZ_OK || read_vli(hdr, &p, end, &props_size) != XZ_OK)
            return XZ_DATA_ERROR;
        // read_vli never moves p past end, so end - p cannot wrap. Comparing this way also avoids
        // adding a huge 64-bit props_size to p, and makes the cast to size_t below lossless.
        if (props_size > end - p)
            return XZ_DATA_ERROR;
        const uint8_t *props = hdr + p;
        // Any filter before the last must be ARM, and the last must be LZMA2.
        if (f + 1 < filters) {
            if (id != kFilterArm)
                return XZ_OPTIONS_ERROR;
            // Start offset: absent, or explicitly 0.
            if (props_size != 0 && (props_size != 4 || xz_get_le32(props) != 0))
                return XZ_OPTIONS_ERROR;
            h->arm_bcj = true;
        } else {
            if (id != kFilterLzma2 || props_size != 1)
                return XZ_OPTIONS_ERROR;
            if (props[0] > kDictSizePropMax)
                return XZ_OPTIONS_ERROR;
            h->dict_size_prop = props[0];
        }
        p += (size_t)props_size;
    }

    // Non-zero padding may mean a header feature this decoder does not know.
    for (; p < end; ++p)
        if (hdr[p] != 0)
            return XZ_OPTIONS_ERROR;
    return XZ_OK;
}

// Works on local positions and stores them through in_pos and out_pos only when the whole block
// has been accepted.
static enum xz_ret decode_block(xz_dec *s, const uint8_t *in, size_t *in_pos, size_t in_size,
                                uint8_t *out, size_t *out_pos, size_t out_size)
{
    BlockHeader h;
    enum xz_ret ret = parse_block_header(in, *in_pos, in_size, &h);
    if (ret != XZ_OK)
        return ret;

    size_t ip = *in_pos + h.size;
    size_t op = *out_pos;
    const size_t data_start = ip;
    const size_t out_start = op;

    // The filter state is set for each block, since one block may use the ARM filter and the next
    // may not.
    s->bcj->active = h.arm_bcj;
    s->bcj->start_offset = 0;
    xz_lzma2_begin_block(s->lzma2, h.dict_size_prop);
    ret = xz_lzma2_decode(s->lzma2, in, &ip, in_size, out, &op, out_size);
    if (ret != XZ_STREAM_END)
        return ret;

    const uint64_t compressed = ip - data_start;
    const uint64_t uncompressed = op - out_start;
    // Sizes declared in the header are optional and do not limit the decoding; they are compared
    // with what was really consumed and produced.
    if ((h.has_compressed_size && h.compressed_size != compressed) ||
        (h.has_uncompressed_size && h.uncompressed_size != uncompressed))
        return XZ_DATA_ERROR;

    ret = skip_padding(in, &ip, in_size, data_start);
    if (ret != XZ_OK)
        return ret;

    // LZMA2 is done with this block's output as its dictionary, so the
    // filter may now rewrite it in place.
    size_t check_size = 0;
    if (s->check_type == kCheckCrc32) {
        check_size = 4;
        if (in_size - ip < 4)
            return XZ_BUF_ERROR;
        // The check is taken over the final, unfiltered output, so the filter state is passed
        // along with the data. Without a check, the filter is run by itself in the branch below.
        const uint32_t crc = xz_block_output(out + out_start, op - out_start, s->bcj->active,
                                             s->bcj->start_offset);
        if (crc != xz_get_le32(in + ip))
            return XZ_DATA_ERROR;
        ip += 4;
    } else if (s->bcj->active) {
        xz_bcj_arm_decode(out + out_start, op - out_start, s->bcj->start_offset);
    }

    // Example: a 12-byte header, 101 data bytes, 3 of padding and a 4-byte CRC record 12 + 101 + 4
    // = 117, although the input advances by 120.
    add_record(&s->blocks, h.size + compressed + check_size, uncompressed);
    *in_pos = ip;
    *out_pos = op;
    return XZ_OK;
}

static enum xz_ret decode_index(xz_dec *s, const uint8_t *in, size_t *in_pos, size_t in_size,
                                uint64_t *index_size)
{
    const size_t start = *in_pos;
    size_t ip = start + 1; // the indicator byte, 0
    uint64_t count;
    enum xz_ret ret = read_vli(in, &ip, in_size, &count);
    if (ret != XZ_OK)
        return ret;
    // Checked before the loop, so a forged count cannot make it run for more records than there
    // were blocks.
    if (count != s->blocks.records)
        return XZ_DATA_ERROR;

    s->index = IndexSummary{0, 0, 0, 0};
    for (uint64_t i = 0; i < count; ++i) {
        uint64_t unpadded, uncompressed;
        ret = read_vli(in, &ip, in_size, &unpadded);
        if (ret == XZ_OK)
            ret = read_vli(in, &ip, in_size, &uncompressed);
        if (ret != XZ_OK)
            return ret;
        add_record(&s->index, unpadded, uncompressed);
    }
    // Index padding is counted from the indicator byte, and the CRC below covers everything from
    // that byte through the padding.
    ret = skip_padding(in, &ip, in_size, start);
    if (ret != XZ_OK)
        return ret;
    if (in_size - ip < 4)
        return XZ_BUF_ERROR;
    if (xz_crc32(in + start, ip - start, 0) != xz_get_le32(in + ip))
        return XZ_DATA_ERROR;
    ip += 4;
    // The index CRC only shows that the index is intact; this comparison shows that it describes
    // the blocks just decoded.
    if (!same_summary(s->blocks, s->index))
        return XZ_DATA_ERROR;

    *index_size = ip - start;
    *in_pos = ip;
    return XZ_OK;
}

// Moves b's positions only on success. Bytes after the footer are not examined, so in_pos then
// points at whatever follows the stream.
static enum xz_ret decode_stream(xz_dec *s, xz_buf *b)
{
    const uint8_t *in = b->in;
    const size_t in_size = b->in_size;
    size_t ip = b->in_pos;
    size_t op = b->out_pos;
    // With ip no greater than in_size here and in every later step, the in_size - ip subtractions
    // cannot wrap.
    if (ip > in_size || op > b->out_size)
        return XZ_BUF_ERROR;

    // ---- stream header ----
    const uint8_t magic[6] = {0xFD, '7', 'z', 'X', 'Z', 0x00};
    // Comparing byte by byte lets a short input that already differs be XZ_FORMAT_ERROR, while a
    // true prefix of the magic is XZ_BUF_ERROR.
    for (size_t i = 0; i < sizeof(magic); ++i) {
        if (ip + i == in_size)
            return XZ_BUF_ERROR;
        if (in[ip + i] != magic[i])
            return XZ_FORMAT_ERROR;
    }
    if (in_size - ip < kStreamHeaderSize)
        return XZ_BUF_ERROR;
    const uint8_t *flags = in + ip + 6;
    if (xz_crc32(flags, 2, 0) != xz_get_le32(flags + 2))
        return XZ_DATA_ERROR;
    if (flags[0] != 0 || (flags[1] & 0xF0) != 0)
        return XZ_OPTIONS_ERROR;
    if (flags[1] != kCheckNone && flags[1] != kCheckCrc32)
        return XZ_OPTIONS_ERROR;
    s->stream_flags[0] = flags[0];
    s->stream_flags[1] = flags[1];
    s->check_type = flags[1];
    ip += kStreamHeaderSize;

    // ---- blocks, up to the index indicator ----
    s->blocks = IndexSummary{0, 0, 0, 0};
    for (;;) {
        if (ip == in_size)
            return XZ_BUF_ERROR;
        // A block header never starts with 0, so a zero byte marks the index. It may come at once:
        // a stream without blocks is valid and produces no output.
        if (in[ip] == 0)
            break;
        const enum xz_ret ret = decode_block(s, in, &ip, in_size, b->out, &op, b->out_size);
        if (ret != XZ_OK)
            return ret;
    }

    uint64_t index_size;
    enum xz_ret ret = decode_index(s, in, &ip, in_size, &index_size);
    if (ret != XZ_OK)
        return ret;

    // ---- stream footer ----
    if (in_size - ip < kStreamFooterSize)
        return XZ_BUF_ERROR;
    const uint8_t *footer = in + ip;
    if (footer[10] != 'Y' || footer[11] != 'Z')
        return XZ_DATA_ERROR;
    // This CRC covers the six bytes at offsets 4 to 9, the stored index size and the stream flags.
    if (xz_crc32(footer + 4, 6, 0) != xz_get_le32(footer))
        return XZ_DATA_ERROR;
    // The index size is stored in 4-byte units less one, so 1 stands for the smallest index, 8
    // bytes. Widening to 64 bits first keeps the + 1 from wrapping at 0xFFFFFFFF.
    if (((uint64_t)xz_get_le32(footer + 4) + 1) * 4 != index_size)
        return XZ_DATA_ERROR;
    // The footer must repeat the flags from the stream header.
    if (footer[8] != s->stream_flags[0] || footer[9] != s->stream_flags[1])
        return XZ_DATA_ERROR;
    ip += kStreamFooterSize;

    b->in_pos = ip;
    b->out_pos = op;
    return XZ_STREAM_END;
}

// Decodes one whole stream per call and returns XZ_STREAM_END on success. After any other result
// both positions are as they were, but the output buffer may already hold partly decoded data.
extern "C" enum xz_ret xz_dec_run(struct xz_dec *s, struct xz_buf *b)
{
    const size_t in_start = b->in_pos;
    const size_t out_start = b->out_pos;
    const enum xz_ret ret = decode_stream(s, b);
    if (ret != XZ_STREAM_END) {
        b->in_pos = in_start;
        b->out_pos = out_start;
    }
    return ret;
}
