// Decodes one .xz file in single-call mode, N times with our decoder and N
// times with liblzma's single-threaded buffer decoder, and prints the
// decoded megabytes per second of each. -o writes our decoded bytes.
//
// usage: xzbench [-n N] [-o FILE|-] input.xz
#include <lzma.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <chrono>
#include <string>
#include <vector>

#include "xz/xz.h"

namespace {

using Clock = std::chrono::steady_clock;

// Ends the process with status 1. Callers rely on it not returning and carry on without an else
// branch.
[[noreturn]] void fail(const std::string &why)
{
    fprintf(stderr, "xzbench: %s\n", why.c_str());
    exit(1);
}

std::vector<uint8_t> read_file(const char *path)
{
    FILE *f = fopen(path, "rb");
    if (!f)
        fail(std::string("cannot open ") + path);
    std::vector<uint8_t> data;
    uint8_t chunk[1 << 16];
    size_t n;
    while ((n = fread(chunk, 1, sizeof(chunk), f)) > 0)
        data.insert(data.end(), chunk, chunk + n);
    fclose(f);
    return data;
}

// Reads a variable-length integer: seven bits a byte, lowest first, with bit 7 set when another
// byte follows. AC 02 gives 0x2C + (2 << 7) = 300. False when end is reached first or the ninth
// byte still announces another; pos has then moved all the same.
bool read_vli(const std::vector<uint8_t> &in, size_t &pos, size_t end, uint64_t &value)
{
    value = 0;
    for (int i = 0; i < 9 && pos < end; ++i) {
        const uint8_t b = in[pos++];
        value |= (uint64_t)(b & 0x7F) << (7 * i);
        if (!(b & 0x80))
            return true;
    }
    return false;
}

// Sum of the uncompressed sizes in the (last) stream's index.
uint64_t decoded_size(const std::vector<uint8_t> &in)
{
    // A stream header and a footer take 12 bytes each. This check also keeps the subtractions
    // below from wrapping.
    if (in.size() < 24)
        fail("input too short for .xz");
    const uint8_t *footer = &in[in.size() - 12];
    // Bytes 4 to 7 of the footer hold the index size, little-endian, as size / 4 - 1: a stored 1
    // means 8 bytes. The sum is 64 bits wide, so adding 1 to 0xFFFFFFFF does not wrap.
    const uint64_t index_size =
        ((uint64_t)(footer[4] | footer[5] << 8 | footer[6] << 16 | (uint32_t)footer[7] << 24) + 1) *
        4;
    if (index_size > in.size() - 24)
        fail("bad backward size in the footer");
    // The + 1 steps over the index's leading zero byte, and end stops before its CRC32. With a
    // 100-byte file and an 8-byte index, pos is 81 and end is 84.
    size_t pos = in.size() - 12 - (size_t)index_size + 1;
    const size_t end = in.size() - 12 - 4;
    uint64_t count, unpadded, uncompressed, total = 0;
    if (!read_vli(in, pos, end, count))
        fail("bad index");
    // An absurd count needs no check of its own: read_vli fails once the index bytes run out. The
    // unpadded size is read only to step over it.
    for (uint64_t i = 0; i < count; ++i) {
        if (!read_vli(in, pos, end, unpadded) || !read_vli(in, pos, end, uncompressed))
            fail("bad index record");
        total += uncompressed;
    }
    return total;
}

double seconds_since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The time covers table set-up, allocation, decoding and release, but not the output buffer, which
// the caller has already sized. The result is checked after the clock is read.
double run_ours(const std::vector<uint8_t> &in, std::vector<uint8_t> &out)
{
    const auto start = Clock::now();
    xz_crc32_init();
    xz_dec *dec = xz_dec_init(XZ_SINGLE, 0);
    if (!dec)
        fail("xz_dec_init failed");
    xz_buf b{in.data(), 0, in.size(), out.data(), 0, out.size()};
    const xz_ret ret = xz_dec_run(dec, &b);
    xz_dec_end(dec);
    const double t = seconds_since(start);
    if (ret != XZ_STREAM_END || b.out_pos != out.size())
        fail("our decoder returned " + std::to_string(ret));
    return t;
}

double run_liblzma(const std::vector<uint8_t> &in, std::vector<uint8_t> &out)
{
    const auto start = Clock::now();
    // The largest value amounts to no memory limit. The null allocator makes liblzma use malloc
    // and free.
    uint64_t memlimit = UINT64_MAX;
    size_t in_pos = 0, out_pos = 0;
    const lzma_ret ret = lzma_stream_buffer_decode(&memlimit, 0, nullptr, in.data(), &in_pos,
                                                   in.size(), out.data(), &out_pos, out.size());
    const double t = seconds_since(start);
    if (ret != LZMA_OK || out_pos != out.size())
        fail("liblzma returned " + std::to_string(ret));
    return t;
}

struct Figures {
    // The huge start value lets the first run replace it.
    double best = 1e30, total = 0;
    void add(double t)
    {
        best = t < best ? t : best;
        total += t;
    }
};

void print(FILE *to, const char *name, const Figures &f, int runs, double megabytes)
{
    // The mean is all megabytes over all seconds, not the average of the rates: 100 MB decoded in
    // 1 s and then in 3 s gives best 100 and mean 50.
    fprintf(to, "%-8s best %8.2f MB/s   mean %8.2f MB/s\n", name, megabytes / f.best,
            megabytes * runs / f.total);
}

} // namespace

int main(int argc, char **argv)
{
    int runs = 5;
    const char *output = nullptr;
    const char *input = nullptr;
    for (int i = 1; i < argc; ++i) {
        // An option without its value fails the i + 1 test and ends in the usage message. A lone -
        // is taken as the input's name, and the last name given wins.
        if (!strcmp(argv[i], "-n") && i + 1 < argc)
            runs = atoi(argv[++i]);
        else if (!strcmp(argv[i], "-o") && i + 1 < argc)
            output = argv[++i];
        else if (argv[i][0] == '-' && argv[i][1] != '\0')
            fail("usage: xzbench [-n N] [-o FILE|-] input.xz");
        else
            input = argv[i];
    }
    // atoi gives 0 for text that is no number, so that is refused here too.
    if (!input || runs < 1)
        fail("usage: xzbench [-n N] [-o FILE|-] input.xz");

    const std::vector<uint8_t> in = read_file(input);
    const uint64_t size = decoded_size(in);
    // Both buffers have exactly the size the index promises, and each run must fill its buffer
    // completely. They are reused, so the comparison after the loop sees the last run of each
    // decoder.
    std::vector<uint8_t> ours(size), theirs(size);

    // Alternate the two decoders so that drift in the machine's speed
    // affects both alike.
    Figures f_ours, f_theirs;
    for (int r = 0; r < runs; ++r) {
        f_ours.add(run_ours(in, ours));
        f_theirs.add(run_liblzma(in, theirs));
    }
    if (ours != theirs)
        fail("decoded bytes differ from liblzma's");

    // With -o - the figures go to stderr, the bytes to stdout.
    FILE *report = stdout;
    if (output) {
        const bool to_stdout = !strcmp(output, "-");
        FILE *f = to_stdout ? stdout : fopen(output, "wb");
        if (!f)
            fail(std::string("cannot create ") + output);
        if (fwrite(ours.data(), 1, ours.size(), f) != ours.size())
            fail("write failed");
        if (to_stdout) {
            fflush(stdout);
            report = stderr;
        } else {
            fclose(f);
        }
    }
    // Megabytes are 10^6 bytes, not 2^20.
    const double mb = (double)size / 1e6;
    fprintf(report, "%s: %zu bytes -> %llu bytes, %d runs each\n", input, in.size(),
            (unsigned long long)size, runs);
    print(report, "ours", f_ours, runs, mb);
    print(report, "liblzma", f_theirs, runs, mb);
    return 0;
}
