#!/usr/bin/env python3
"""Writes .xz streams whose first LZMA2 chunk reaches for bytes before the
dictionary's start, which no encoder makes: a small range encoder codes the
symbols by hand (lc=0, lp=0, pb=0). The output is a corpus listing as
make_corpus.py writes it; a case's decoded bytes are empty when the stream
must be refused.
usage: make_dictionary_start_streams.py OUTPUT_DIR
"""
import struct
import sys
import zlib
from pathlib import Path

sys.dont_write_bytecode = True
sys.path.insert(0, str(Path(__file__).resolve().parent))
from make_corpus import write_listing  # noqa: E402


class RangeEncoder:
    def __init__(self):
        self.low, self.range, self.cache, self.cache_size = 0, 0xFFFFFFFF, 0, 1
        self.out = bytearray()

    def shift_low(self):
        if self.low < 0xFF000000 or self.low >= 1 << 32:
            carry = self.low >> 32
            temp = self.cache
            while True:
                self.out.append((temp + carry) & 0xFF)
                temp = 0xFF
                self.cache_size -= 1
                if self.cache_size == 0:
                    break
            self.cache = (self.low >> 24) & 0xFF
        self.cache_size += 1
        self.low = (self.low & 0x00FFFFFF) << 8

    def normalize(self):
        while self.range < 1 << 24:
            self.range <<= 8
            self.shift_low()

    def bit(self, probs, index, bit):
        prob = probs[index]
        bound = (self.range >> 11) * prob
        if bit:
            self.low += bound
            self.range -= bound
            probs[index] = prob - (prob >> 5)
        else:
            self.range = bound
            probs[index] = prob + ((2048 - prob) >> 5)
        self.normalize()

    def direct(self, value, count):
        for i in reversed(range(count)):
            self.range >>= 1
            if (value >> i) & 1:
                self.low += self.range
            self.normalize()

    def finish(self):
        for _ in range(5):
            self.shift_low()
        return bytes(self.out)


class LzmaEncoder:
    """Just what the streams below need: state 0 literals, then one match."""

    def __init__(self):
        self.rc = RangeEncoder()
        self.is_match = [1024] * 12
        self.is_rep = [1024] * 12
        self.literal = [1024] * 0x300
        self.choice = [1024]
        self.low = [1024] * 8
        self.slot = [1024] * 64
        self.special = [1024] * 114
        self.align = [1024] * 16
        self.state = 0

    def tree(self, probs, bits, value, base=0):
        m = 1
        for i in reversed(range(bits)):
            b = (value >> i) & 1
            self.rc.bit(probs, base + m, b)
            m = 2 * m + b

    def reverse_tree(self, probs, bits, value, base=0):
        m = 1
        for i in range(bits):
            b = (value >> i) & 1
            self.rc.bit(probs, base + m, b)
            m = 2 * m + b

    def literal_byte(self, byte):
        assert self.state == 0
        self.rc.bit(self.is_match, 0, 0)
        self.tree(self.literal, 8, byte)

    def match(self, rep0, length):
        """A new distance (rep0 = distance - 1) of 2 to 9 bytes."""
        self.rc.bit(self.is_match, self.state, 1)
        self.rc.bit(self.is_rep, self.state, 0)
        self.rc.bit(self.choice, 0, 0)
        self.tree(self.low, 3, length - 2)
        self.state = 7
        if rep0 < 4:
            self.tree(self.slot, 6, rep0)
            return
        top = rep0.bit_length() - 1
        slot = 2 * top + ((rep0 >> (top - 1)) & 1)
        self.tree(self.slot, 6, slot)
        direct = (slot >> 1) - 1
        base = (2 | (slot & 1)) << direct
        if slot < 14:
            self.reverse_tree(self.special, direct, rep0 - base, base - slot - 1)
        else:
            self.rc.direct((rep0 - base) >> 4, direct - 4)
            self.reverse_tree(self.align, 4, rep0 & 15)

    def repeated(self):
        """A repeated match as the first symbol."""
        self.rc.bit(self.is_match, self.state, 1)
        self.rc.bit(self.is_rep, self.state, 1)


def vli(value):
    out = bytearray()
    while value >= 0x80:
        out.append(value & 0x7F | 0x80)
        value >>= 7
    out.append(value)
    return bytes(out)


def pad4(data):
    return data + bytes(-len(data) % 4)


def xz_stream(packed, unpacked_size, plain):
    """One block: one LZMA2 chunk with dictionary reset and properties."""
    crc = lambda data: struct.pack("<I", zlib.crc32(data))
    flags = b"\x00\x01"  # CRC32 check
    header = b"\xfd7zXZ\x00" + flags + crc(flags)
    block_header = pad4(b"\x02\x00\x21\x01\x00")  # one filter: LZMA2, 4 KiB dictionary
    block_header += crc(block_header)
    chunk = bytes([0xE0 | (unpacked_size - 1) >> 16, (unpacked_size - 1) >> 8 & 0xFF,
                   (unpacked_size - 1) & 0xFF, (len(packed) - 1) >> 8, (len(packed) - 1) & 0xFF, 0x00])
    data = chunk + packed + b"\x00"
    block = block_header + pad4(data) + crc(plain)
    unpadded = len(block_header) + len(data) + 4
    index = pad4(b"\x00" + vli(1) + vli(unpadded) + vli(len(plain)))
    index += crc(index)
    backward = struct.pack("<I", len(index) // 4 - 1) + flags
    return header + block + index + crc(backward) + backward + b"YZ"


def stream(prefix, rep0=None, length=2, repeated=False):
    e = LzmaEncoder()
    if repeated:
        e.repeated()
    for byte in prefix:
        e.literal_byte(byte)
    plain = bytearray(prefix)
    if rep0 is not None:
        e.match(rep0, length)
        for _ in range(length):
            plain.append(plain[len(plain) - rep0 - 1] if rep0 < len(plain) else 0)
    valid = not repeated and (rep0 is None or rep0 < len(prefix))
    size = len(plain) if valid else max(len(plain), 2)
    return xz_stream(e.rc.finish(), size, bytes(plain)), bytes(plain) if valid else b""


# name: (literals, rep0, length, repeated first)
CASES = {
    "reaches_first_byte": (b"ABCD", 3, 5, False),    # valid: distance == position
    "one_before_start": (b"ABCD", 4, 2, False),      # slot 4: one reverse-tree bit
    "short_before_start": (b"A", 1, 2, False),       # slot 1
    "far_before_start": (b"ABCD", 0x12345, 3, False),  # direct and align bits
    "end_marker": (b"ABCD", 0xFFFFFFFF, 2, False),   # all ones: the LZMA end marker
    "match_first": (b"", 0, 2, False),               # a match before any byte
    "repeat_first": (b"", None, 2, True),            # a repeated match before any byte
}

out = Path(sys.argv[1])
out.mkdir(parents=True, exist_ok=True)
write_listing(out, [(name, *stream(*case)) for name, case in CASES.items()],
              "tests/target/xz/make_dictionary_start_streams.py")
