#!/usr/bin/env python3
"""Compiles a .dts with dtc and damages it behind a sound header.

usage: make_bad_tree.py IN.dts OUT.dtb length NODE-PATH PROPERTY WORD
         the property's length word replaced, e.g. 0xfffffff4 (-12)
       make_bad_tree.py IN.dts OUT.dtb unterminated-reservations
         the reservation map's terminating entry given a size
Only a walk of the structure block or of the reservation map meets the damage.
"""
import struct
import subprocess
import sys

BEGIN_NODE, END_NODE, PROP, NOP, END = 1, 2, 3, 4, 9


def property_length_offset(tree: bytes, path: str, name: str) -> int:
    off_struct, off_strings = struct.unpack_from(">II", tree, 8)
    wanted = [part for part in path.split("/") if part]
    stack = []
    at = off_struct
    while True:
        (tag,) = struct.unpack_from(">I", tree, at)
        at += 4
        if tag == BEGIN_NODE:
            end = tree.index(b"\0", at)
            stack.append(tree[at:end].decode())
            at = (end + 4) & ~3
        elif tag == END_NODE:
            stack.pop()
        elif tag == PROP:
            length, name_offset = struct.unpack_from(">II", tree, at)
            end = tree.index(b"\0", off_strings + name_offset)
            if stack[1:] == wanted and tree[off_strings + name_offset:end].decode() == name:
                return at
            at = (at + 8 + length + 3) & ~3
        elif tag == NOP:
            pass
        else:
            raise SystemExit(f"make_bad_tree: no property {name} at {path}")


def main() -> None:
    if len(sys.argv) < 4:
        raise SystemExit(__doc__)
    source, out, kind = sys.argv[1:4]
    tree = bytearray(subprocess.run(["dtc", "-I", "dts", "-O", "dtb", source],
                                    check=True, capture_output=True).stdout)
    if kind == "length" and len(sys.argv) == 7:
        path, name, word = sys.argv[4:]
        struct.pack_into(">I", tree, property_length_offset(bytes(tree), path, name), int(word, 0))
    elif kind == "unterminated-reservations" and len(sys.argv) == 4:
        (at,) = struct.unpack_from(">I", tree, 16)
        while struct.unpack_from(">Q", tree, at + 8)[0] != 0:
            at += 16
        struct.pack_into(">Q", tree, at + 8, 0x1000)
    else:
        raise SystemExit(__doc__)
    with open(out, "wb") as f:
        f.write(tree)


if __name__ == "__main__":
    main()
