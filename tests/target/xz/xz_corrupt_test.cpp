// Damaged streams on the target: a bounded number per run, made from the
// corpus by a seeded generator. The seed comes on the command line (the run
// script picks a new one each run and prints it) so that a failure can be
// replayed. Whatever the damage, the result is one xz_dec_run may give, the
// positions are restored unless the stream ended, nothing outside the output
// and the heap blocks is written, nothing past the input is read, and a
// stream with a CRC32 check that still ends decodes to the original bytes.
#include "common/string.h"
#include "tests/target/common/fault_report.h"
#include "tests/target/common/target_test.h"
#include "tests/target/xz/corpus.h"
#include "tests/target/xz/decode_once.h"
#include "tests/target/xz/guarded_heap.h"
#include "tests/target/xz/guarded_memory.h"

namespace {

constexpr uint32_t kRuns = 1500;
// Small streams keep each run short.
constexpr uint32_t kLargestStream = 40 * 1024;
constexpr uint32_t kLargestPlain = 128 * 1024;

uint32_t random_state;

uint32_t next_random()
{
    random_state ^= random_state << 13;
    random_state ^= random_state >> 17;
    random_state ^= random_state << 5;
    return random_state;
}

// Uniform in [0, bound), without a division (the program has none).
uint32_t below(uint32_t bound)
{
    return uint32_t((uint64_t(next_random()) * bound) >> 32);
}

// The last number on the semihosting command line.
uint32_t seed_from_command_line()
{
    static char line[256];
    struct {
        char *buffer;
        uint32_t size;
    } request = {line, sizeof line - 1};
    if (semihost_call(0x15, &request) != 0)
        return 0;
    line[request.size < sizeof line ? request.size : sizeof line - 1] = 0;
    uint32_t seed = 0;
    for (const char *p = line; *p; p++) {
        if (*p >= '0' && *p <= '9')
            seed = seed * 10 + uint32_t(*p - '0');
        else
            seed = 0;
    }
    return seed;
}

enum damage {
    flip_bits,
    set_byte,
    truncate,
    zero_range,
    drop_byte,
    insert_byte,
    shorten_chunk,
    damage_kinds
};

// A switch, not a table of pointers: the program runs away from its link
// address and nothing relocates data.
const char *damage_name(damage kind)
{
    switch (kind) {
    case flip_bits: return "flip bits";
    case set_byte: return "set byte";
    case truncate: return "truncate";
    case zero_range: return "zero range";
    case drop_byte: return "drop byte";
    case insert_byte: return "insert byte";
    default: return "shorten chunk";
    }
}

// The offset of the first block's last LZMA chunk header, or 0.
uint32_t last_lzma_chunk(const uint8_t *stream, uint32_t size)
{
    uint32_t pos = 12;
    if (size <= pos || stream[pos] == 0)
        return 0;
    pos += (stream[pos] + 1u) * 4;
    uint32_t last = 0;
    while (pos + 6 <= size && stream[pos] != 0) {
        const uint32_t control = stream[pos];
        if (control < 0x80) {
            pos += 3 + (stream[pos + 1] << 8 | stream[pos + 2]) + 1;
        } else {
            last = pos;
            pos += (control >= 0xc0 ? 6 : 5) + (stream[pos + 3] << 8 | stream[pos + 4]) + 1;
        }
    }
    return last;
}

// A position biased towards the headers, the index and the footer, where
// each byte means most.
uint32_t damage_position(uint32_t size)
{
    switch (below(4)) {
    case 0: return below(size < 80 ? size : 80);
    case 1: return size - 1 - below(size < 64 ? size : 64);
    default: return below(size);
    }
}

// Damages stream[0..size) in place (it has room for one more byte); returns
// the new size.
uint32_t apply_damage(damage kind, uint8_t *stream, uint32_t size)
{
    const uint32_t at = damage_position(size);
    switch (kind) {
    case flip_bits:
        for (uint32_t n = 1 + below(3); n != 0; n--) {
            const uint32_t bit = damage_position(size) * 8 + below(8);
            stream[bit >> 3] ^= uint8_t(1u << (bit & 7));
        }
        return size;
    case set_byte: stream[at] = uint8_t(next_random()); return size;
    case truncate: return below(size);
    case zero_range: {
        const uint32_t n = 1 + below(32);
        for (uint32_t i = at; i < size && i < at + n; i++)
            stream[i] = 0;
        return size;
    }
    case drop_byte: memmove(stream + at, stream + at + 1, size - at - 1); return size - 1;
    case insert_byte:
        memmove(stream + at + 1, stream + at, size - at);
        stream[at] = uint8_t(next_random());
        return size + 1;
    default: {
        // One byte fewer in the chunk's unpacked size: the symbol that ends
        // the chunk now reaches one byte past it.
        const uint32_t chunk = last_lzma_chunk(stream, size);
        const uint32_t unpacked = (stream[chunk] & 0x1fu) << 16 | stream[chunk + 1] << 8 |
                                  stream[chunk + 2];
        if (chunk != 0 && unpacked != 0) {
            stream[chunk] = uint8_t((stream[chunk] & 0xe0) | (unpacked - 1) >> 16);
            stream[chunk + 1] = uint8_t((unpacked - 1) >> 8);
            stream[chunk + 2] = uint8_t(unpacked - 1);
        }
        return size;
    }
    }
}

void report(uint32_t run, const corpus_case &c, damage kind)
{
    test_print("  in run ");
    test_print_hex(run);
    test_print(" (");
    test_print(damage_name(kind));
    test_print(" on ");
    test_print(c.name);
    test_print(")\n");
}

} // namespace

int test_main(void)
{
    enable_alignment_faults();
    const uint32_t seed = seed_from_command_line();
    test_print("corrupted streams, seed ");
    test_print_hex(seed);
    test_print("\n");
    random_state = seed | 1;

    uint32_t usable[64], usable_count = 0;
    for (uint32_t i = 0; i < corpus_count() && usable_count < 64; i++) {
        const corpus_case c = corpus_entry(i);
        if (c.stream_size <= kLargestStream && c.plain_size <= kLargestPlain)
            usable[usable_count++] = i;
    }
    expect_true(usable_count >= 20, "enough small streams in the corpus");

    const guarded_buffer original = make_guarded(kLargestStream + 16, 0);
    const guarded_buffer out = make_guarded(kLargestPlain + 16, 2);
    uint32_t ended = 0;

    for (uint32_t run = 0; run < kRuns; run++) {
        const corpus_case c = corpus_entry(usable[below(usable_count)]);
        const damage kind = damage(below(damage_kinds));
        const uint32_t in_pos = below(8), out_pos = below(8);

        memcpy(original.base, c.stream, c.stream_size);
        const uint32_t size = apply_damage(kind, original.base, c.stream_size);
        // Sometimes an output too small even for the undamaged stream; for a
        // shortened chunk, an output that ends where the chunk now does.
        uint32_t room = below(4) == 0 ? below(c.plain_size + 1) : c.plain_size + below(4);
        if (kind == shorten_chunk && c.plain_size != 0)
            room = c.plain_size - 1;
        // Guards right around what this run hands the decoder, at any
        // address modulo 4; the input ends where reading on would fault.
        const guarded_buffer in_run = input_at_hole(in_pos + size);
        const guarded_buffer out_run = {out.base + below(4), out_pos + room};
        fill_guarded(in_run);
        memcpy(in_run.base + in_pos, original.base, size);
        fill_guarded(out_run);

        xz_buf x = {in_run.base, in_pos, in_run.size, out_run.base, out_pos, out_run.size};
        const xz_ret ret = decode_once(&x);
        const int before = test_failures();
        expect_true(is_possible_result(ret), "a result xz_dec_run may give");
        if (ret == XZ_STREAM_END) {
            ended++;
            expect_true(x.in_pos <= in_run.size && x.out_pos <= out_run.size,
                        "positions within bounds");
            if (c.stream[7] == 1) { // CRC32
                expect_equal(x.out_pos - out_pos, c.plain_size,
                             "a checked stream that ends has its size");
                expect_true(memcmp(out_run.base + out_pos, c.plain, c.plain_size) == 0,
                            "a checked stream that ends has its bytes");
            }
        } else {
            expect_equal(x.in_pos, in_pos, "in_pos restored");
            expect_equal(x.out_pos, out_pos, "out_pos restored");
        }
        if (kind == truncate)
            expect_equal(ret, XZ_BUF_ERROR, "a cut stream wants more input");
        expect_true(guards_intact(in_run), "input guards intact");
        expect_true(guards_intact(out_run), "nothing written past out_size");
        expect_true(fill_intact(out_run, 0, out_pos), "nothing written before out_pos");
        expect_true(memcmp(in_run.base + in_pos, original.base, size) == 0, "input unchanged");
        expect_true(test_heap_guards_intact(), "heap block guards intact");
        expect_equal(test_heap_live_blocks(), 0, "every heap block released");
        expect_equal(test_heap_bad_releases(), 0, "no stray release");
        if (test_failures() != before)
            report(run, c, kind);
    }
    test_print("streams that still ended: ");
    test_print_hex(ended);
    test_print("\n");
    // Damage that leaves a stream valid is rare; most runs must be refused.
    expect_true(ended < kRuns / 4, "most damaged streams are refused");
    return test_failures();
}
