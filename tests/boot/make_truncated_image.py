#!/usr/bin/env python3
"""Cuts a built image short, as an interrupted copy or download would.

usage: make_truncated_image.py KIND IMAGE OUT
KIND says where the file ends:
  mid_payload       halfway through the XZ stream
  before_size_word  just before the payload's size word
  after_size_word   just after it (the zero fill and .data are missing)
  in_data           just after the global offset table, inside .data
  last_byte         one byte short of the whole file
OUT.elf is a copy of IMAGE.elf: the symbols of the whole image."""

import shutil
import sys

from elf_symbols import addresses


def cut_at(kind, sym):
    cuts = {
        "mid_payload": (sym["payload_start"] + sym["payload_size_word"]) // 2,
        "before_size_word": sym["payload_size_word"],
        "after_size_word": sym["payload_size_word"] + 4,
        "in_data": sym["decompressor_got_end"],
        "last_byte": sym["image_end"] - 1,
    }
    if kind not in cuts:
        sys.exit(f"unknown kind '{kind}': one of {', '.join(cuts)}")
    return cuts[kind]


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    kind, image, out = sys.argv[1:]
    with open(image, "rb") as f:
        data = f.read()
    sym = addresses(image + ".elf")
    if len(data) != sym["image_end"]:
        sys.exit(f"{image}: {len(data)} bytes, its ELF says {sym['image_end']}")
    with open(out + ".tmp", "wb") as f:
        f.write(data[:cut_at(kind, sym)])
    shutil.copyfile(image + ".elf", out + ".elf")
    shutil.move(out + ".tmp", out)


if __name__ == "__main__":
    main()
