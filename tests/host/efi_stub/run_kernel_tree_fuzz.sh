#!/bin/sh
# Runs the kernel-tree fuzz target for a bounded time from seeds made here:
# the boot tests' trees compiled by dtc, each as a "dtb=" file and as the
# firmware's table, with a short command line, and the trees that once
# hung the build (a negative property length) or made it copy about 4 GiB
# (a reservation map without its terminating entry).
# usage: run_kernel_tree_fuzz.sh FUZZER SOURCE-ROOT WORKDIR SECONDS
set -eu
fuzzer=$1
root=$2
work=$3
seconds=$4

rm -rf "$work"
mkdir -p "$work/corpus" "$work/trees"
for dts in "$root"/tests/boot/trees/*.dts; do
    dtc -q -I dts -O dtb -o "$work/trees/$(basename "$dts" .dts).dtb" "$dts"
done
make_bad_tree="$root/tests/boot/make_bad_tree.py"
python3 "$make_bad_tree" "$root/tests/boot/trees/vexpress-a15.dts" "$work/trees/negative-length.dtb" \
    length /chosen bootargs 0xfffffff4
python3 "$make_bad_tree" "$root/tests/boot/trees/uefi-file.dts" "$work/trees/unterminated-reservations.dtb" \
    unterminated-reservations

# "console=ttyAMA0" in UTF-16LE: 30 bytes.
options=$(printf 'console=ttyAMA0' | od -An -c | tr -d ' \n' | sed 's/./&\\000/g')
for tree in "$work"/trees/*.dtb; do
    name=$(basename "$tree" .dtb)
    { printf '\001\036\000'; printf "$options"; cat "$tree"; } > "$work/corpus/file-$name"
    { printf '\000\036\000'; printf "$options"; cat "$tree"; } > "$work/corpus/firmware-$name"
done

exec "$fuzzer" -max_total_time="$seconds" -timeout=10 -max_len=4096 -rss_limit_mb=2048 \
    -artifact_prefix="$work/" -print_final_stats=1 "$work/corpus"
