#!/bin/sh
# Runs the RAM-base fuzz target for a bounded time from seeds made here:
# the seed trees (tests/boot/make_seed_trees.sh) and a legacy tag list,
# each after two guesses.
# usage: run_memory_base_fuzz.sh FUZZER SOURCE-ROOT WORKDIR SECONDS
set -eu
fuzzer=$1
root=$2
work=$3
seconds=$4

rm -rf "$work"
mkdir -p "$work/corpus"
sh "$root/tests/boot/make_seed_trees.sh" "$root" "$work/trees"
printf '\005\000\000\000\001\000\101\124\000\000\000\000' > "$work/trees/tag-list"
for tree in "$work"/trees/*; do
    # Guesses inside and outside the trees' RAM.
    for guess in '\210\000\000\000' '\100\000\000\000'; do
        { printf "$guess"; cat "$tree"; } > "$work/corpus/$(basename "$tree")-$(printf "$guess" | od -An -tx1 | tr -d ' \n')"
    done
done

exec "$fuzzer" -max_total_time="$seconds" -timeout=10 -max_len=4096 -rss_limit_mb=1024 \
    -artifact_prefix="$work/" -print_final_stats=1 "$work/corpus"
