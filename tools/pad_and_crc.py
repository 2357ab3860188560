#!/usr/bin/env python3
"""Pad the demo kernel to a chosen size and patch its built-in CRC32.

The kernel starts with a 16-byte header: a branch, the magic "DKRN", the
size word (bytes covered by the check, i.e. the whole output file) and the
expected CRC32 (reflected, polynomial 0xEDB88320) of every byte of the file
except that CRC word itself. Padding is a deterministic pattern that
compresses well but is not all zeros; it is covered by the CRC.
"""

import argparse
import struct
import sys
import zlib

MAGIC_OFFSET = 4
SIZE_OFFSET = 8
CRC_OFFSET = 12
BLOCK = 4096


def pad_block() -> bytes:
    # 4 KiB of pseudo-random bytes below 0x80: never 0xEB, so the Arm
    # branch filter of xz leaves the pattern alone and repeats stay repeats.
    state = 0x12345678
    out = bytearray()
    for _ in range(BLOCK):
        state = (state * 1103515245 + 12345) & 0xFFFFFFFF
        out.append((state >> 16) & 0x7F)
    return bytes(out)


def padding(start: int, end: int) -> bytes:
    """Pattern bytes for file offsets [start, end): the block above, keyed by
    offset, with each 4 KiB block's first word holding its block number."""
    first = start - start % BLOCK
    count = (end - first + BLOCK - 1) // BLOCK
    out = bytearray(pad_block() * count)
    for i in range(count):
        struct.pack_into("<I", out, i * BLOCK, first // BLOCK + i)
    return bytes(out[start - first:end - first])


def build(kernel: bytes, size: int) -> bytes:
    if kernel[MAGIC_OFFSET:MAGIC_OFFSET + 4] != b"DKRN":
        raise ValueError("input is not the demo kernel (no DKRN header)")
    if size and size < len(kernel):
        raise ValueError(f"size {size} is below the kernel's {len(kernel)} bytes")
    total = size or len(kernel)
    image = bytearray(kernel) + padding(len(kernel), total)
    struct.pack_into("<I", image, SIZE_OFFSET, total)
    crc = zlib.crc32(image[:CRC_OFFSET])
    crc = zlib.crc32(image[CRC_OFFSET + 4:], crc)
    struct.pack_into("<I", image, CRC_OFFSET, crc)
    return bytes(image)


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("input", help="linked flat demo kernel binary")
    parser.add_argument("output")
    parser.add_argument("--size", type=lambda s: int(s, 0), default=0,
                        help="pad the file to this many bytes (default: no padding)")
    args = parser.parse_args()
    with open(args.input, "rb") as f:
        kernel = f.read()
    try:
        image = build(kernel, args.size)
    except ValueError as err:
        print(f"pad_and_crc: {args.input}: {err}", file=sys.stderr)
        return 1
    with open(args.output, "wb") as f:
        f.write(image)
    return 0


if __name__ == "__main__":
    sys.exit(main())
