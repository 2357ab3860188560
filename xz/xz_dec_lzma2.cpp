// LZMA2 chunk parsing and the LZMA range-coded decoder behind it.
//
// Single-call only: the output buffer is the dictionary, so a match is a copy
// inside the output, and every chunk is decoded in one go. The probabilities
// are 11-bit counters in uint16_t. On Arm the symbol loop is hand-written
// assembly (xz_lzma_symbols_arm.S); elsewhere the C++ loop below, the same
// algorithm, runs.
#include "xz/xz_lzma_layout.h"
#include "xz/xz_private.h"

namespace {

constexpr uint32_t kStates = 12;
constexpr uint32_t kLiteralStates = 7; // states below this follow a literal
constexpr uint32_t kPosStatesMax = 16; // 1 << pb, pb <= 4
constexpr uint32_t kLenStates = 4;     // distance slot contexts by length
constexpr uint32_t kDistSlots = 64;
constexpr uint32_t kDistModelEnd = 14;   // slots from here use direct bits
constexpr uint32_t kFullDistances = 128; // 1 << (kDistModelEnd / 2)
constexpr uint32_t kAlignBits = 4;
constexpr uint32_t kMatchLenMin = 2;
constexpr uint32_t kLiteralCoderSize = 0x300;
constexpr uint32_t kLiteralCodersMax = 16; // 1 << (lc + lp), lc + lp <= 4

// A probability is the chance of a 0 bit in units of 1/2048, and starts at 1024, one half. Each
// decoded bit moves it by 1/32 of the distance to the limit it tends to.
constexpr uint32_t kProbBits = 11;
constexpr uint32_t kProbInit = 1u << (kProbBits - 1);
constexpr uint32_t kProbMoveBits = 5;
constexpr uint32_t kRangeTop = 1u << 24;

// A length is coded as one or two choice bits and then a bit tree. The short trees exist once for
// each position state, the long one is shared. Tree nodes count from 1, so entry 0 of each tree
// stays unused.
struct LengthProbs {
    uint16_t choice;
    uint16_t choice2;
    uint16_t low[kPosStatesMax][8];
    uint16_t mid[kPosStatesMax][8];
    uint16_t high[256];
};

// Every probability, so that a state reset is one fill.
struct Probs {
    // The struct holds nothing but uint16_t, so it has no padding and reset_state can fill it as
    // one flat array. A field of another type would break that.
    uint16_t is_match[kStates][kPosStatesMax];
    uint16_t is_rep0_long[kStates][kPosStatesMax];
    uint16_t is_rep[kStates];
    uint16_t is_rep0[kStates];
    uint16_t is_rep1[kStates];
    uint16_t is_rep2[kStates];
    uint16_t dist_slot[kLenStates][kDistSlots];
    // The trees of slots 4 to 13 lie back to back without their unused entry 0: slot 4 has element
    // 0, slot 5 element 1, slot 6 elements 2 to 4, and slot 13 ends at element 113.
    uint16_t dist_special[kFullDistances - kDistModelEnd];
    uint16_t dist_align[1u << kAlignBits];
    LengthProbs match_len;
    LengthProbs rep_len;
    uint16_t literal[kLiteralCoderSize * kLiteralCodersMax];
};

} // namespace

struct xz_lzma2 {
    // The probabilities, state and repeat distances outlive a chunk: the next one continues from
    // them unless its control byte asks for a reset.
    Probs probs;
    uint32_t state;
    // Distances are stored less one, so 0 means the byte just written.
    uint32_t rep0, rep1, rep2, rep3;
    uint32_t lc, lp_mask, pb_mask;
    // Offset in the output buffer of the last dictionary reset.
    size_t dict_start;
    // Both flags are set at the start of a block. The first clears with a dictionary reset, the
    // second with a chunk that carries properties.
    uint8_t need_dict_reset;
    uint8_t need_props;
    uint8_t dict_size_prop;
};

// Its block is 28,456 bytes (xz_dec_stream.cpp).
static_assert(sizeof(xz_lzma2) <= 28456, "LZMA2 state exceeds its block");

// Turns a layout change into a build error instead of letting the assembly use a wrong field.
// Whoever moves a field must change the layout header with it.
#define XZ_CHECK_OFFSET(type, field, value)                                                        \
    static_assert(offsetof(type, field) == (value), #field " is not where the assembly expects "   \
                                                           "it")
XZ_CHECK_OFFSET(Probs, is_match, LZMA_PROBS_IS_MATCH);
XZ_CHECK_OFFSET(Probs, is_rep0_long, LZMA_PROBS_IS_REP0_LONG);
XZ_CHECK_OFFSET(Probs, is_rep, LZMA_PROBS_IS_REP);
XZ_CHECK_OFFSET(Probs, is_rep0, LZMA_PROBS_IS_REP0);
XZ_CHECK_OFFSET(Probs, is_rep1, LZMA_PROBS_IS_REP1);
XZ_CHECK_OFFSET(Probs, is_rep2, LZMA_PROBS_IS_REP2);
XZ_CHECK_OFFSET(Probs, dist_slot, LZMA_PROBS_DIST_SLOT);
XZ_CHECK_OFFSET(Probs, dist_special, LZMA_PROBS_DIST_SPECIAL);
XZ_CHECK_OFFSET(Probs, dist_align, LZMA_PROBS_DIST_ALIGN);
XZ_CHECK_OFFSET(Probs, match_len, LZMA_PROBS_MATCH_LEN);
XZ_CHECK_OFFSET(Probs, rep_len, LZMA_PROBS_REP_LEN);
XZ_CHECK_OFFSET(Probs, literal, LZMA_PROBS_LITERAL);
XZ_CHECK_OFFSET(LengthProbs, choice, LZMA_LEN_CHOICE);
XZ_CHECK_OFFSET(LengthProbs, choice2, LZMA_LEN_CHOICE2);
XZ_CHECK_OFFSET(LengthProbs, low, LZMA_LEN_LOW);
XZ_CHECK_OFFSET(LengthProbs, mid, LZMA_LEN_MID);
XZ_CHECK_OFFSET(LengthProbs, high, LZMA_LEN_HIGH);

// What the symbol loop works on: the range coder, the output, the LZMA state
// and the literal/position parameters.
struct xz_lzma_loop {
    // A working copy for one chunk: decode_lzma_chunk fills it from xz_lzma2 and copies the state
    // back only after the whole chunk has proved good.
    const uint8_t *in;
    const uint8_t *in_end;
    uint32_t range;
    uint32_t code;
    uint8_t *dict; // where the dictionary starts in the output
    uint8_t *out;
    uint8_t *out_end;
    uint32_t state;
    uint32_t rep0, rep1, rep2, rep3;
    uint32_t lc, lp_mask, pb_mask;
    Probs *probs;
};

#if defined(__arm__)
// Checked on Arm only, because the pointers in this record make its offsets depend on the
// machine's word size. Probs has no pointers and is checked everywhere.
XZ_CHECK_OFFSET(xz_lzma_loop, in, LZMA_LOOP_IN);
XZ_CHECK_OFFSET(xz_lzma_loop, in_end, LZMA_LOOP_IN_END);
XZ_CHECK_OFFSET(xz_lzma_loop, range, LZMA_LOOP_RANGE);
XZ_CHECK_OFFSET(xz_lzma_loop, code, LZMA_LOOP_CODE);
XZ_CHECK_OFFSET(xz_lzma_loop, dict, LZMA_LOOP_DICT);
XZ_CHECK_OFFSET(xz_lzma_loop, out, LZMA_LOOP_OUT);
XZ_CHECK_OFFSET(xz_lzma_loop, out_end, LZMA_LOOP_OUT_END);
XZ_CHECK_OFFSET(xz_lzma_loop, state, LZMA_LOOP_STATE);
XZ_CHECK_OFFSET(xz_lzma_loop, rep0, LZMA_LOOP_REP0);
XZ_CHECK_OFFSET(xz_lzma_loop, rep1, LZMA_LOOP_REP1);
XZ_CHECK_OFFSET(xz_lzma_loop, rep2, LZMA_LOOP_REP2);
XZ_CHECK_OFFSET(xz_lzma_loop, rep3, LZMA_LOOP_REP3);
XZ_CHECK_OFFSET(xz_lzma_loop, lc, LZMA_LOOP_LC);
XZ_CHECK_OFFSET(xz_lzma_loop, lp_mask, LZMA_LOOP_LP_MASK);
XZ_CHECK_OFFSET(xz_lzma_loop, pb_mask, LZMA_LOOP_PB_MASK);
XZ_CHECK_OFFSET(xz_lzma_loop, probs, LZMA_LOOP_PROBS);
#endif
#undef XZ_CHECK_OFFSET

// Leaves the old probabilities and distances in place. The two flags make xz_lzma2_decode insist
// on a dictionary reset first and on new properties before any LZMA chunk, and a chunk with
// properties also resets the state, so nothing stale is used.
void xz_lzma2_begin_block(struct xz_lzma2 *s, uint8_t dict_size_prop)
{
    s->need_dict_reset = 1;
    s->need_props = 1;
    s->dict_size_prop = dict_size_prop;
}

static void reset_state(xz_lzma2 *s)
{
    // Starts at the first member and runs on through the whole struct, including literal coders
    // the current lc and lp do not reach.
    uint16_t *p = &s->probs.is_match[0][0];
    const size_t count = sizeof(Probs) / sizeof(uint16_t);
    for (size_t i = 0; i < count; ++i)
        p[i] = (uint16_t)kProbInit;
    s->state = 0;
    s->rep0 = s->rep1 = s->rep2 = s->rep3 = 0;
}

// props = (pb * 5 + lp) * 9 + lc, with lc + lp <= 4 in LZMA2. Decoded by
// subtraction: the image has no division by constants it can rely on.
static bool set_props(xz_lzma2 *s, uint32_t props)
{
    // The largest valid value is 224, for pb 4, lp 4 and lc 8. A byte of 93 takes two rounds of 45
    // and leaves 3: pb 2, lp 0, lc 3, hence pb_mask 3 and lp_mask 0.
    if (props >= 9 * 5 * 5)
        return false;
    uint32_t pb = 0;
    while (props >= 45) {
        props -= 45;
        ++pb;
    }
    uint32_t lp = 0;
    while (props >= 9) {
        props -= 9;
        ++lp;
    }
    const uint32_t lc = props;
    // A larger sum would index past the 16 literal coders in Probs. The fields are written only
    // after this check, so refused properties leave the old ones in force.
    if (lc + lp > 4)
        return false;
    s->lc = lc;
    s->lp_mask = (1u << lp) - 1;
    s->pb_mask = (1u << pb) - 1;
    return true;
}

// ---- the LZMA symbol loop ----------------------------------------------------

// Normalisation before every bit. A chunk whose range-coded bytes run out
// before its last symbol is corrupt: nothing past in_end is ever read.
#define RC_NORMALIZE()                                                                             \
    do {                                                                                           \
        if (range < kRangeTop) {                                                                   \
            if (XZ_UNLIKELY(in == in_end))                                                         \
                return false;                                                                      \
            range <<= 8;                                                                           \
            code = (code << 8) | *in++;                                                            \
        }                                                                                          \
    } while (0)

// Decodes one adaptive bit. The range is split in proportion to the probability, and a code below
// the bound means 0. With range 0xFFFFFFFF and probability 1024 the bound is 0x7FFFFC00; the
// probability then becomes 1056 after a 0 or 992 after a 1. Starting from 1024 it stays within 31
// to 2017, so neither part of the split is ever empty. The range must be normalised before the
// bound is computed. on_zero and on_one are statements pasted in, run after the update.
#define RC_BIT(prob_ptr, on_zero, on_one)                                                          \
    do {                                                                                           \
        uint16_t *const p_ = (prob_ptr);                                                           \
        const uint32_t prob_ = *p_;                                                                \
        RC_NORMALIZE();                                                                            \
        const uint32_t bound_ = (range >> kProbBits) * prob_;                                      \
        if (code < bound_) {                                                                       \
            range = bound_;                                                                        \
            *p_ = (uint16_t)(prob_ + (((1u << kProbBits) - prob_) >> kProbMoveBits));              \
            on_zero;                                                                               \
        } else {                                                                                   \
            range -= bound_;                                                                       \
            code -= bound_;                                                                        \
            *p_ = (uint16_t)(prob_ - (prob_ >> kProbMoveBits));                                    \
            on_one;                                                                                \
        }                                                                                          \
    } while (0)

// Bit tree of `bits` levels, most significant bit first; leaves result - top.
#define RC_TREE(probs_, bits, result)                                                              \
    do {                                                                                           \
        uint32_t m_ = 1;                                                                           \
        do {                                                                                       \
            RC_BIT(&(probs_)[m_], m_ <<= 1, m_ = (m_ << 1) | 1);                                   \
        } while (m_ < (1u << (bits)));                                                             \
        (result) = m_ - (1u << (bits));                                                            \
    } while (0)

// Bit tree read least significant bit first; ORs the bits into acc from bit 0.
#define RC_REVERSE_TREE(probs_, bits, acc)                                                         \
    do {                                                                                           \
        uint16_t *const base_ = (probs_);                                                          \
        uint32_t m_ = 1;                                                                           \
        for (uint32_t i_ = 0; i_ < (bits); ++i_) {                                                 \
            RC_BIT(&base_[m_], m_ <<= 1, (m_ = (m_ << 1) | 1, (acc) |= 1u << i_));                 \
        }                                                                                          \
    } while (0)

// Length: 2-9 (low), 10-17 (mid), 18-273 (high), as len - kMatchLenMin.
#define RC_LENGTH(lp_, pos_state, len)                                                             \
    do {                                                                                           \
        LengthProbs *const l_ = (lp_);                                                             \
        uint32_t beyond_low_ = 0;                                                                  \
        RC_BIT(&l_->choice, (void)0, beyond_low_ = 1);                                             \
        if (!beyond_low_) {                                                                        \
            RC_TREE(l_->low[pos_state], 3, len);                                                   \
        } else {                                                                                   \
            uint32_t beyond_mid_ = 0;                                                              \
            RC_BIT(&l_->choice2, (void)0, beyond_mid_ = 1);                                        \
            if (!beyond_mid_) {                                                                    \
                RC_TREE(l_->mid[pos_state], 3, len);                                               \
                (len) += 8;                                                                        \
            } else {                                                                               \
                RC_TREE(l_->high, 8, len);                                                         \
                (len) += 16;                                                                       \
            }                                                                                      \
        }                                                                                          \
    } while (0)

#if !defined(__arm__)
// Decodes symbols until the output reaches l->out_end. False: corrupt data
// (the record is then left as it was). True: the record holds the coder and
// LZMA state after the last symbol.
static bool decode_symbols(xz_lzma_loop *l)
{
    // The coder's variables live in locals, and the macros above refer to in, in_end, range and
    // code by these names. Nothing goes back to the record until the loop has ended well, but the
    // probabilities are updated in place.
    const uint8_t *in = l->in;
    const uint8_t *const in_end = l->in_end;
    uint32_t range = l->range;
    uint32_t code = l->code;
    uint8_t *const dict = l->dict;
    uint8_t *out = l->out;
    uint8_t *const out_end = l->out_end;
    Probs *const pr = l->probs;
    uint32_t state = l->state;
    uint32_t rep0 = l->rep0, rep1 = l->rep1, rep2 = l->rep2, rep3 = l->rep3;
    const uint32_t lc = l->lc;
    const uint32_t lp_mask = l->lp_mask;
    const uint32_t pb_mask = l->pb_mask;

    while (out < out_end) {
        // Counted from the last dictionary reset, not from the chunk's start. It selects the
        // position contexts and bounds how far back a match may reach.
        const size_t pos = (size_t)(out - dict);
        const uint32_t pos_state = (uint32_t)pos & pb_mask;

        // ---- literal ----
        uint32_t is_literal = 0;
        RC_BIT(&pr->is_match[state][pos_state], is_literal = 1, (void)0);
        if (is_literal) {
            // The first byte after a dictionary reset has no predecessor and uses 0. The top lc
            // bits of the previous byte pick the coder together with the low position bits: with
            // lc 3 and lp 0, a previous byte of 0x41 gives 0x41 >> 5 = 2, the coder at 0x600.
            const uint32_t prev = pos != 0 ? out[-1] : 0;
            uint16_t *const lit = pr->literal +
                                  kLiteralCoderSize *
                                      ((((uint32_t)pos & lp_mask) << lc) + (prev >> (8 - lc)));
            // The leading 1 marks how many bits have been read: the symbol reaches 0x100 after
            // eight, and the cast to a byte drops the marker.
            uint32_t symbol = 1;
            if (state < kLiteralStates) {
                do {
                    RC_BIT(&lit[symbol], symbol <<= 1, symbol = (symbol << 1) | 1);
                } while (symbol < 0x100);
                state = state < 4 ? 0 : state - 3;
            } else {
                // After a match the byte at rep0 predicts the literal: its bits
                // select a second set of probabilities until the first bit that
                // differs, then the plain set takes over.
                uint32_t match_byte = out[-(ptrdiff_t)rep0 - 1];
                // The coder's 0x300 entries form three sets: plain at 0, then 0x100 where the
                // predicted bit is 0 and 0x200 where it is 1. While the prediction holds, offset
                // stays 0x100; the first miss clears it, which makes match_bit 0 as well and
                // leaves the plain index. A predicted first bit of 1 uses entry 0x100 + 0x100 + 1
                // = 0x201.
                uint32_t offset = 0x100;
                do {
                    match_byte <<= 1;
                    const uint32_t match_bit = match_byte & offset;
                    uint16_t *const p = &lit[offset + match_bit + symbol];
                    RC_BIT(p, (symbol <<= 1, offset &= ~match_bit),
                           (symbol = (symbol << 1) | 1, offset &= match_bit));
                } while (symbol < 0x100);
                // States 7, 8 and 9 become 4, 5 and 6; 10 and 11 become 4 and 5. One literal after
                // a match therefore returns to the plain literal path.
                state = state < 10 ? state - 3 : state - 6;
            }
            *out++ = (uint8_t)symbol;
            continue;
        }

        // ---- match or repeated match ----
        uint32_t len;
        uint32_t is_rep = 0;
        RC_BIT(&pr->is_rep[state], (void)0, is_rep = 1);
        if (!is_rep) {
            // The older distances move down before the new one is decoded into rep0.
            rep3 = rep2;
            rep2 = rep1;
            rep1 = rep0;
            len = 0;
            RC_LENGTH(&pr->match_len, pos_state, len);
            state = state < kLiteralStates ? 7 : 10;

            // len does not include the minimum of 2 yet, so match lengths 2, 3 and 4 have a
            // context each and 5 upwards share the last.
            const uint32_t len_state = len < kLenStates ? len : kLenStates - 1;
            uint32_t slot;
            RC_TREE(pr->dist_slot[len_state], 6, slot);
            if (slot < 4) {
                rep0 = slot;
            } else {
                // The slot gives the distance's top two bits and the number of bits below them.
                // Slot 10 has direct 4 and covers 32 to 47; slot 14 has direct 6 and covers 128 to
                // 191.
                const uint32_t direct = (slot >> 1) - 1;
                uint32_t dist = 2 | (slot & 1);
                if (slot < kDistModelEnd) {
                    dist <<= direct;
                    // The address lies one entry before the slot's first, since tree nodes count
                    // from 1: for slot 4 it is 4 - 4 - 1 = -1, and node 1 is element 0. The macro
                    // takes the address once, before it starts to change dist.
                    RC_REVERSE_TREE(pr->dist_special + dist - slot - 1, direct, dist);
                } else {
                    // The middle bits are coded as even chances, without a probability: each
                    // halves the range. Slot 63 reads 26 of them, and its last 4 bits come from
                    // the align tree.
                    for (uint32_t i = direct - kAlignBits; i != 0; --i) {
                        RC_NORMALIZE();
                        range >>= 1;
                        const uint32_t take = code >= range;
                        // Subtracts range only when the bit is 1: 0 - take is then all ones,
                        // otherwise 0. This avoids a branch on an unpredictable bit.
                        code -= range & (0u - take);
                        dist = (dist << 1) | take;
                    }
                    dist <<= kAlignBits;
                    RC_REVERSE_TREE(pr->dist_align, kAlignBits, dist);
                }
                // With distances stored less one, pos - 1 is the largest that still reaches a byte
                // of the dictionary, namely its first.
                rep0 = dist;
            }
            // Also catches the end-of-payload marker (all ones), which LZMA2
            // does not allow.
            if (XZ_UNLIKELY(rep0 >= pos))
                return false;
        } else {
            // No distance check is needed beyond this: each repeat distance is either 0 from a
            // reset or was compared with pos when first decoded, and pos only grows until the next
            // dictionary reset. At pos 0 not even distance 0 has a byte behind it.
            if (XZ_UNLIKELY(pos == 0))
                return false;
            uint32_t not_rep0 = 0;
            RC_BIT(&pr->is_rep0[state], (void)0, not_rep0 = 1);
            if (!not_rep0) {
                uint32_t long_rep = 0;
                RC_BIT(&pr->is_rep0_long[state][pos_state], (void)0, long_rep = 1);
                // A clear bit here is a repeat of length 1, which no coded length can express, as
                // those start at 2.
                if (!long_rep) {
                    // One byte from rep0.
                    state = state < kLiteralStates ? 9 : 11;
                    *out = out[-(ptrdiff_t)rep0 - 1];
                    ++out;
                    continue;
                }
            } else {
                // The chosen distance moves to the front and those before it shift down by one.
                // From 5, 9, 20, 33, picking rep2 gives 20, 5, 9, 33 and picking rep3 gives 33, 5,
                // 9, 20. The assignments run from the oldest distance to the newest, so no value
                // is overwritten before it has been moved.
                uint32_t dist;
                uint32_t not_rep1 = 0;
                RC_BIT(&pr->is_rep1[state], (void)0, not_rep1 = 1);
                if (!not_rep1) {
                    dist = rep1;
                } else {
                    uint32_t not_rep2 = 0;
                    RC_BIT(&pr->is_rep2[state], (void)0, not_rep2 = 1);
                    if (!not_rep2) {
                        dist = rep2;
                    } else {
                        dist = rep3;
                        rep3 = rep2;
                    }
                    rep2 = rep1;
                }
                rep1 = rep0;
                rep0 = dist;
            }
            len = 0;
            RC_LENGTH(&pr->rep_len, pos_state, len);
            state = state < kLiteralStates ? 8 : 11;
        }

        // ---- copy ----
        len += kMatchLenMin;
        // A match may not cross the chunk's end: the chunk header fixes the output size, and the
        // bytes beyond may not belong to the buffer.
        if (XZ_UNLIKELY(len > (size_t)(out_end - out)))
            return false;
        // A distance shorter than the length repeats a pattern: rep0 = 0 with len 5 writes the
        // previous byte five times.
        const uint8_t *src = out - (ptrdiff_t)rep0 - 1;
        // Most matches are short: a call costs more than the bytes.
        if (rep0 + 1 >= len && len > 16) {
            // The distance is at least len here, so the source ends at or before out and the spans
            // do not overlap, as memcpy requires.
            xz_memcpy(out, src, len);
            out += len;
        } else {
            // Overlapping spans must go byte by byte: the copy reads bytes
            // it has just written.
            do {
                *out++ = *src++;
            } while (--len != 0);
        }
    }

    // Reached only when the output is exactly full. The input's end and the final code are left to
    // decode_lzma_chunk to check.
    l->in = in;
    l->range = range;
    l->code = code;
    l->out = out;
    l->state = state;
    l->rep0 = rep0;
    l->rep1 = rep1;
    l->rep2 = rep2;
    l->rep3 = rep3;
    return true;
}
#else
// Same contract, in xz_lzma_symbols_arm.S: 1 for success, 0 for corrupt.
extern "C" uint32_t xz_lzma_symbols_arm(xz_lzma_loop *l);
static inline bool decode_symbols(xz_lzma_loop *l)
{
    return xz_lzma_symbols_arm(l) != 0;
}
#endif

#undef RC_LENGTH
#undef RC_REVERSE_TREE
#undef RC_TREE
#undef RC_BIT
#undef RC_NORMALIZE

enum ChunkResult { kChunkOk, kChunkCorrupt };

// Decodes one LZMA chunk: its range-coded bytes are in[0..in_end - in) and
// it produces exactly out_end - out bytes. dict is the dictionary's start.
static ChunkResult decode_lzma_chunk(xz_lzma2 *s, const uint8_t *in, const uint8_t *in_end,
                                     uint8_t *dict, uint8_t *out, uint8_t *const out_end)
{
    // Range coder start: a zero byte, then the 32-bit code.
    if (in[0] != 0)
        return kChunkCorrupt;
    xz_lzma_loop l;
    // The five bytes read here are known to exist, because xz_lzma2_decode refuses a packed size
    // below 5.
    l.in = in + 5;
    l.in_end = in_end;
    // The range coder starts afresh in every chunk, even where the probabilities and the LZMA
    // state carry over.
    l.range = 0xFFFFFFFFu;
    l.code = xz_get_be32(in + 1);
    l.dict = dict;
    l.out = out;
    l.out_end = out_end;
    l.state = s->state;
    l.rep0 = s->rep0;
    l.rep1 = s->rep1;
    l.rep2 = s->rep2;
    l.rep3 = s->rep3;
    l.lc = s->lc;
    l.lp_mask = s->lp_mask;
    l.pb_mask = s->pb_mask;
    l.probs = &s->probs;
    if (!decode_symbols(&l))
        return kChunkCorrupt;

    // The encoder's last normalisation has not been consumed yet.
    if (l.range < kRangeTop) {
        if (l.in == in_end)
            return kChunkCorrupt;
        l.code = (l.code << 8) | *l.in++;
    }
    // A good chunk uses up its packed bytes exactly and leaves a code of 0. Filling the output
    // alone does not prove the data sound.
    if (l.in != in_end || l.code != 0)
        return kChunkCorrupt;

    // Skipped on failure, but the probabilities have then already changed, so a failed block
    // cannot be resumed from this state.
    s->state = l.state;
    s->rep0 = l.rep0;
    s->rep1 = l.rep1;
    s->rep2 = l.rep2;
    s->rep3 = l.rep3;
    return kChunkOk;
}

// ---- chunk framing ------------------------------------------------------------

enum xz_ret xz_lzma2_decode(struct xz_lzma2 *s, const uint8_t *in, size_t *in_pos, size_t in_size,
                            uint8_t *out, size_t *out_pos, size_t out_size)
{
    // Positions are kept in locals and stored at the single exit, on errors too, where they show
    // how far decoding got. XZ_STREAM_END here means the end of the LZMA2 data, not of the .xz
    // stream.
    size_t ip = *in_pos;
    size_t op = *out_pos;
    enum xz_ret ret;

    for (;;) {
        if (ip == in_size) {
            ret = XZ_BUF_ERROR;
            break;
        }
        const uint32_t control = in[ip++];
        // The end marker is accepted even before any dictionary reset, so a block with no data is
        // valid.
        if (control == 0x00) {
            ret = XZ_STREAM_END;
            break;
        }
        // Must come before the property check below. A chunk from 0xE0 up sets need_props and
        // clears it again with its own property byte; after an uncompressed 0x01 chunk it stays
        // set, so the next LZMA chunk has to bring properties.
        if (control >= 0xE0 || control == 0x01) {
            s->need_props = 1;
            s->need_dict_reset = 0;
            s->dict_start = op;
        } else if (s->need_dict_reset) {
            ret = XZ_DATA_ERROR;
            break;
        }

        if (control >= 0x80) {
            // Bytes after the control byte: two for each size, and one for the properties when
            // present.
            const size_t header = control >= 0xC0 ? 5 : 4;
            if (in_size - ip < header) {
                ret = XZ_BUF_ERROR;
                break;
            }
            // Both sizes are stored less one. The control byte gives bits 16 to 20 of the unpacked
            // size: E1 00 FF means 0x10000 + 0xFF + 1 = 65,792 bytes, and the most is 2 MiB. The
            // packed size has 16 bits, at most 64 KiB.
            const size_t unpacked = ((size_t)(control & 0x1F) << 16) + ((size_t)in[ip] << 8) +
                                    in[ip + 1] + 1;
            const size_t packed = ((size_t)in[ip + 2] << 8) + in[ip + 3] + 1;
            if (control >= 0xC0) {
                if (!set_props(s, in[ip + 4])) {
                    ret = XZ_DATA_ERROR;
                    break;
                }
                s->need_props = 0;
            } else if (s->need_props) {
                ret = XZ_DATA_ERROR;
                break;
            }
            ip += header;
            // Controls 0x80 to 0x9F go on with the probabilities and distances left by the chunk
            // before.
            if (control >= 0xA0)
                reset_state(s);
            if (packed < 5) {
                ret = XZ_DATA_ERROR;
                break;
            }
            // Comparing with the space left avoids sums such as op + unpacked, which could wrap
            // when out_size is 0xFFFFFFFF.
            if (in_size - ip < packed || out_size - op < unpacked) {
                ret = XZ_BUF_ERROR;
                break;
            }
            const uint8_t *chunk = in + ip;
            const uint8_t *chunk_end = chunk + packed;
            uint8_t *dst = out + op;
            // The dictionary starts at the last reset, not at this chunk, so matches may reach
            // back into earlier chunks.
            const ChunkResult r = decode_lzma_chunk(s, chunk, chunk_end, out + s->dict_start, dst,
                                                    dst + unpacked);
            if (r != kChunkOk) {
                ret = XZ_DATA_ERROR;
                break;
            }
            ip += packed;
            op += unpacked;
        } else if (control <= 0x02) {
            // 0x01 and 0x02 are both stored data; they differ only in the dictionary reset, done
            // above.
            if (in_size - ip < 2) {
                ret = XZ_BUF_ERROR;
                break;
            }
            // Also stored less one: 0F FF means 4096 bytes.
            const size_t size = ((size_t)in[ip] << 8) + in[ip + 1] + 1;
            ip += 2;
            if (in_size - ip < size || out_size - op < size) {
                ret = XZ_BUF_ERROR;
                break;
            }
            // Copying into the output is all it takes to put these bytes in the dictionary. The
            // LZMA state is left alone for a later chunk to continue.
            xz_memcpy(out + op, in + ip, size);
            ip += size;
            op += size;
        } else {
            // Controls 0x03 to 0x7F have no meaning in LZMA2.
            ret = XZ_DATA_ERROR;
            break;
        }
    }

    *in_pos = ip;
    *out_pos = op;
    return ret;
}
