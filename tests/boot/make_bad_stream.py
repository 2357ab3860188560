#!/usr/bin/env python3
"""Damages an XZ stream in one chosen way, for boots that must halt.

usage: make_bad_stream.py KIND IN.xz OUT.xz
  magic     the first magic byte changed
  check     the stream flags ask for CRC64 (header CRC32 kept valid)
  flip      one byte in the middle of the compressed data flipped
  truncate  the stream cut in half
"""
import sys
import zlib


def damage(kind: str, stream: bytes) -> bytes:
    data = bytearray(stream)
    if kind == "magic":
        data[0] ^= 0xFF
    elif kind == "check":
        data[7] = 0x04  # check type CRC64
        data[8:12] = zlib.crc32(bytes(data[6:8])).to_bytes(4, "little")
    elif kind == "flip":
        data[len(data) // 2] ^= 0x10
    elif kind == "truncate":
        del data[len(data) // 2:]
    else:
        raise SystemExit(f"make_bad_stream: unknown kind {kind!r}")
    return bytes(data)


def main() -> None:
    if len(sys.argv) != 4:
        raise SystemExit(__doc__)
    kind, source, target = sys.argv[1:]
    with open(source, "rb") as f:
        stream = f.read()
    with open(target, "wb") as f:
        f.write(damage(kind, stream))


if __name__ == "__main__":
    main()
