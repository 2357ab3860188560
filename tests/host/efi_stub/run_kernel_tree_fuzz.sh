#!/bin/sh
# Runs the kernel-tree fuzz target for a bounded time from seeds made here:
# the seed trees (tests/boot/make_seed_trees.sh), each as a "dtb=" file and
# as the firmware's table, with a short command line.
# usage: run_kernel_tree_fuzz.sh FUZZER SOURCE-ROOT WORKDIR SECONDS
set -eu
fuzzer=$1
root=$2
work=$3
seconds=$4

rm -rf "$work"
mkdir -p "$work/corpus"
sh "$root/tests/boot/make_seed_trees.sh" "$root" "$work/trees"

# "console=ttyAMA0" in UTF-16LE: 30 bytes.
options=$(printf 'console=ttyAMA0' | od -An -c | tr -d ' \n' | sed 's/./&\\000/g')
for tree in "$work"/trees/*.dtb; do
    name=$(basename "$tree" .dtb)
    { printf '\001\036\000'; printf "$options"; cat "$tree"; } > "$work/corpus/file-$name"
    { printf '\000\036\000'; printf "$options"; cat "$tree"; } > "$work/corpus/firmware-$name"
done

exec "$fuzzer" -max_total_time="$seconds" -timeout=10 -max_len=4096 -rss_limit_mb=2048 \
    -artifact_prefix="$work/" -print_final_stats=1 "$work/corpus"
