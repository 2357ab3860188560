#!/usr/bin/env python3
"""Compiles a .dts with dtc and gives one property a hostile length word.

usage: make_bad_tree.py IN.dts NODE-PATH PROPERTY LENGTH OUT.dtb
  LENGTH is the 32-bit word written, e.g. 0xfffffff4 (-12).
The header stays sound: only a walk of the structure block meets the damage.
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
    if len(sys.argv) != 6:
        raise SystemExit(__doc__)
    source, path, name, length, out = sys.argv[1:]
    tree = bytearray(subprocess.run(["dtc", "-I", "dts", "-O", "dtb", source],
                                    check=True, capture_output=True).stdout)
    struct.pack_into(">I", tree, property_length_offset(bytes(tree), path, name), int(length, 0))
    with open(out, "wb") as f:
        f.write(tree)


if __name__ == "__main__":
    main()
