#!/usr/bin/env python3
"""Builds the decoder's target-test corpus: small generated inputs, each
compressed by the host xz with one set of options, and an assembly listing
that embeds every stream next to the bytes it must decode to.

usage: make_corpus.py OUTPUT_DIR

OUTPUT_DIR receives NAME.bin (decoded bytes), NAME.xz (stream) for each
case and corpus.inc, an assembly listing for tests/target/xz/xz_corpus.S.
The script also walks each stream's LZMA2 chunks and fails unless the
corpus holds every kind of chunk header the decoder has to take.
"""
import random
import subprocess
import sys
from pathlib import Path

XZ = ["xz", "--format=xz", "--threads=1", "--stdout"]


def text_like(size, seed):
    words = [b"the ", b"decoder ", b"block ", b"stream ", b"index ", b"match ",
             b"literal ", b"range ", b"of ", b"and ", b"kernel ", b"memory ",
             b"\n", b"0x1f, ", b"state "]
    rng = random.Random(seed)
    out = bytearray()
    while len(out) < size:
        out += rng.choice(words)
    return bytes(out[:size])


def arm_code_like(size, seed):
    """A32 words, a quarter of them BL instructions to a few targets."""
    rng = random.Random(seed)
    out = bytearray()
    while len(out) < size:
        kind = rng.randrange(4)
        if kind == 0:
            word = 0xEB000000 | ((0x4000 - len(out) // 4 + rng.randrange(8) * 0x40) & 0xFFFFFF)
        elif kind == 1:
            word = 0xE59F0000 | rng.randrange(64) * 4
        elif kind == 2:
            word = 0xE1A00000 | rng.randrange(16) << 12 | rng.randrange(16)
        else:
            word = rng.choice([0xE12FFF1E, 0xE92D4010, 0xE8BD8010, 0xE3500000])
        out += word.to_bytes(4, "little")
    return bytes(out[:size])


def random_bytes(size, seed):
    return random.Random(seed).randbytes(size)


def runs(size, seed):
    """Long runs of one byte (matches at distance 1), then of two."""
    rng = random.Random(seed)
    out = bytearray()
    while len(out) < size:
        out += bytes([rng.randrange(256)]) * rng.randrange(300, 20000)
        out += bytes([rng.randrange(256), rng.randrange(256)]) * rng.randrange(10, 400)
    return bytes(out[:size])


def mixed(size, seed):
    """Incompressible stretches between compressible ones: uncompressed
    chunks inside a block, and LZMA chunks after them that reset the state
    but not the dictionary."""
    out = bytearray()
    part = 0
    while len(out) < size:
        make = (random_bytes, text_like, arm_code_like)[part % 3]
        out += make(100000 if part % 3 == 0 else 40000, seed + part)
        part += 1
    return bytes(out[:size])


# name, options, input maker, size
CASES = [(f"preset{p}", f"--check=crc32 -{p}", text_like, 40000) for p in range(10)] + [
    ("preset0e", "--check=crc32 -0e", arm_code_like, 40000),
    ("preset6e", "--check=crc32 -6e", text_like, 40000),
    ("preset9e", "--check=crc32 -9e", arm_code_like, 40000),
    ("lc0_lp0_pb0", "--check=crc32 --lzma2=lc=0,lp=0,pb=0", text_like, 30000),
    ("lc0_lp4_pb4", "--check=crc32 --lzma2=lc=0,lp=4,pb=4", arm_code_like, 30000),
    ("lc4_lp0_pb0", "--check=crc32 --lzma2=lc=4,lp=0,pb=0", text_like, 30000),
    ("lc1_lp3_pb2", "--check=crc32 --lzma2=lc=1,lp=3,pb=2", text_like, 30000),
    ("lc3_lp1_pb1", "--check=crc32 --lzma2=lc=3,lp=1,pb=1", arm_code_like, 30000),
    ("lc2_lp2_pb3", "--check=crc32 --lzma2=lc=2,lp=2,pb=3,mode=fast", text_like, 30000),
    ("lc0_lp2_pb4", "--check=crc32 --lzma2=lc=0,lp=2,pb=4", arm_code_like, 30000),
    ("dict4k", "--check=crc32 --lzma2=preset=6,dict=4KiB", text_like, 40000),
    ("nice273", "--check=crc32 --lzma2=preset=9e,nice=273", runs, 60000),
    ("arm_preset6", "--check=crc32 --arm --lzma2=preset=6", arm_code_like, 60000),
    ("arm_9e_dict32m", "--check=crc32 --arm --lzma2=preset=9e,dict=32MiB", arm_code_like, 60001),
    ("arm_code_no_bcj", "--check=crc32 -6", arm_code_like, 40000),
    ("arm_odd_tail", "--check=none --arm --lzma2=preset=1", arm_code_like, 1003),
    ("arm_on_text", "--check=crc32 --arm --lzma2=preset=6", text_like, 20002),
    ("check_none", "--check=none -6", text_like, 30000),
    ("empty", "--check=crc32", text_like, 0),
    ("empty_arm", "--check=none --arm --lzma2", text_like, 0),
    ("one_byte", "--check=crc32", text_like, 1),
    ("three_bytes_arm", "--check=crc32 --arm --lzma2", arm_code_like, 3),
    ("incompressible", "--check=crc32 -6", random_bytes, 90000),
    ("incompressible_arm", "--check=crc32 --arm --lzma2", random_bytes, 70001),
    ("runs_preset0", "--check=crc32 -0", runs, 120000),
    ("runs_preset9e", "--check=crc32 -9e", runs, 120000),
    ("zeros", "--check=crc32 -6", lambda size, seed: bytes(size), 150000),
    ("mixed", "--check=crc32 -6", mixed, 300000),
    ("mixed_arm", "--check=crc32 --arm --lzma2=preset=9e", mixed, 200000),
    ("several_blocks", "--check=crc32 --block-size=20000", text_like, 70000),
    ("several_blocks_arm", "--check=crc32 --block-size=24000 --arm --lzma2=preset=6", arm_code_like, 100000),
    ("several_chunks", "--check=crc32 -1", text_like, 400000),
]


def vli(data, pos):
    value = shift = 0
    while True:
        byte = data[pos]
        pos += 1
        value |= (byte & 0x7F) << shift
        shift += 7
        if not byte & 0x80:
            return value, pos


def chunk_kinds(stream):
    """The LZMA2 chunk header kinds in a stream, found by walking its blocks."""
    kinds = set()
    pos = 12
    check_size = {0: 0, 1: 4}[stream[7]]
    while stream[pos] != 0:
        header_size = (stream[pos] + 1) * 4
        pos += header_size
        start = pos
        while True:
            control = stream[pos]
            if control == 0:
                pos += 1
                break
            if control < 0x80:
                kinds.add(control)
                pos += 3 + (stream[pos + 1] << 8 | stream[pos + 2]) + 1
            else:
                kinds.add(control & 0xE0)
                packed = (stream[pos + 3] << 8 | stream[pos + 4]) + 1
                pos += (6 if control >= 0xC0 else 5) + packed
        pos += -(pos - start) % 4 + check_size
    return kinds


def write_listing(out_dir, cases, source):
    """Writes NAME.xz and NAME.bin for each (name, stream, plain) and the
    listing corpus.inc that embeds them all (see tests/target/xz/corpus.h);
    source names the script in the listing's first line."""
    listing = []
    table = []
    for index, (name, stream, plain) in enumerate(cases):
        (out_dir / f"{name}.bin").write_bytes(plain)
        (out_dir / f"{name}.xz").write_bytes(stream)
        listing += [f"corpus_name_{index}: .asciz \"{name}\"",
                    "    .balign 4",
                    f"corpus_stream_{index}: .incbin \"{(out_dir / name).resolve()}.xz\"",
                    f"corpus_stream_end_{index}:",
                    "    .balign 4",
                    f"corpus_plain_{index}: .incbin \"{(out_dir / name).resolve()}.bin\"",
                    f"corpus_plain_end_{index}:",
                    "    .balign 4"]
        table += [f"    .word corpus_name_{index} - xz_corpus, corpus_stream_{index} - xz_corpus, "
                  f"corpus_stream_end_{index} - corpus_stream_{index}, corpus_plain_{index} - xz_corpus, "
                  f"corpus_plain_end_{index} - corpus_plain_{index}"]
    text = [f"// Generated by {source}.",
            "    .section .rodata.xz_corpus, \"a\"",
            "    .balign 4",
            "    .global xz_corpus, xz_corpus_count",
            f"xz_corpus_count: .word {len(cases)}",
            "// Per case: offsets from xz_corpus of its name, stream and decoded",
            "// bytes, and the two lengths.",
            "xz_corpus:"] + table + listing
    (out_dir / "corpus.inc").write_text("\n".join(text) + "\n")


def main():
    out_dir = Path(sys.argv[1])
    out_dir.mkdir(parents=True, exist_ok=True)
    cases = []
    kinds = set()
    for index, (name, options, make, size) in enumerate(CASES):
        plain = make(size, 1000 + index)
        stream = subprocess.run(XZ + options.split(), input=plain, check=True,
                                capture_output=True).stdout
        kinds |= chunk_kinds(stream)
        cases.append((name, stream, plain))
    # 0x01/0x02: uncompressed with and without a dictionary reset; 0x80 to
    # 0xE0: LZMA chunks with nothing, the state, the state and properties,
    # or everything reset.
    missing = {0x01, 0x02, 0x80, 0xA0, 0xC0, 0xE0} - kinds
    if missing:
        sys.exit(f"make_corpus: no chunk of kind {sorted(hex(k) for k in missing)} in the corpus")
    write_listing(out_dir, cases, "tests/target/xz/make_corpus.py")


if __name__ == "__main__":
    main()
