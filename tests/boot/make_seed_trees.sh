#!/bin/sh
# Device trees for the fuzzers' seed corpora: the boot tests' trees
# compiled by dtc (total sizes padded to 8 bytes, so that a tree placed
# against a guard page stays 8-byte aligned), and the damaged trees that
# once hung a walk (a negative property length) or made the kernel-tree
# build copy about 4 GiB (a reservation map without its terminating entry).
# usage: make_seed_trees.sh SOURCE-ROOT OUTDIR
set -eu
root=$1
out=$2

mkdir -p "$out"
for dts in "$root"/tests/boot/trees/*.dts; do
    dtc -q -I dts -O dtb -a 8 -o "$out/$(basename "$dts" .dts).dtb" "$dts"
done
python3 "$root/tests/boot/make_bad_tree.py" "$root/tests/boot/trees/vexpress-a15-odd-base.dts" \
    "$out/negative-length.dtb" length /memory@80100000 reg 0xfffffff4
python3 "$root/tests/boot/make_bad_tree.py" "$root/tests/boot/trees/uefi-file.dts" \
    "$out/unterminated-reservations.dtb" unterminated-reservations
