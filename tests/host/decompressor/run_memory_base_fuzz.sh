#!/bin/sh
# Runs the RAM-base fuzz target for a bounded time from seeds made here:
# the boot tests' trees compiled by dtc (total sizes padded to 8 bytes, so
# the fuzzer's trees sit 8-byte aligned), a legacy tag list, and the
# negative-length tree that once hung the walk.
# usage: run_memory_base_fuzz.sh FUZZER SOURCE-ROOT WORKDIR SECONDS
set -eu
fuzzer=$1
root=$2
work=$3
seconds=$4

rm -rf "$work"
mkdir -p "$work/corpus" "$work/trees"
for dts in "$root"/tests/boot/trees/*.dts; do
    dtc -q -I dts -O dtb -a 8 -o "$work/trees/$(basename "$dts" .dts).dtb" "$dts"
done
python3 "$root/tests/boot/make_bad_tree.py" "$root/tests/boot/trees/vexpress-a15-odd-base.dts" \
    "$work/trees/negative-length.dtb" length /memory@80100000 reg 0xfffffff4
printf '\005\000\000\000\001\000\101\124\000\000\000\000' > "$work/trees/tag-list"
for tree in "$work"/trees/*; do
    # Guesses inside and outside the trees' RAM.
    for guess in '\210\000\000\000' '\100\000\000\000'; do
        { printf "$guess"; cat "$tree"; } > "$work/corpus/$(basename "$tree")-$(printf "$guess" | od -An -tx1 | tr -d ' \n')"
    done
done

exec "$fuzzer" -max_total_time="$seconds" -timeout=10 -max_len=4096 -rss_limit_mb=1024 \
    -artifact_prefix="$work/" -print_final_stats=1 "$work/corpus"
