#!/bin/sh
# Runs the XZ fuzz target for a bounded time from a seed corpus of small
# streams made by xz here and now.
# usage: run_fuzz.sh FUZZER WORKDIR SECONDS
set -eu
fuzzer=$1
work=$2
seconds=$3

rm -rf "$work"
mkdir -p "$work/corpus" "$work/raw"
i=0
for n in 0 1 7 300 5000 40000; do
    # Text-like and A32-like samples (byte 3 0xEB words for the branch filter).
    seq 1 "$n" | head -c "$n" > "$work/raw/text$n"
    awk -v n="$n" 'BEGIN { for (k = 0; k < n / 4; k++) printf "%c%c%c%c", (k*7)%256, 0x10, (k%5)*3, (k%3) ? 235 : 229 }' \
        > "$work/raw/arm$n"
done
for f in "$work"/raw/*; do
    for opts in "--check=crc32 -0" "--check=none --lzma2=lc=0,lp=2,pb=1" \
                "--check=crc32 --arm --lzma2=preset=6" "--check=crc32 --block-size=1000 -1"; do
        i=$((i + 1))
        # shellcheck disable=SC2086
        xz --format=xz --threads=1 $opts -c "$f" > "$work/corpus/seed$i.xz"
    done
done

exec "$fuzzer" -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=4096 \
    -artifact_prefix="$work/" -print_final_stats=1 "$work/corpus"
