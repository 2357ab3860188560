#!/bin/sh
# Runs an EFI stub fuzz target for a bounded time from the seed inputs that
# make_seeds.py writes (firmware-like inputs and the regression cases).
# usage: run_seeded_fuzz.sh FUZZER SEED_SET WORKDIR SECONDS
set -eu
fuzzer=$1
set=$2
work=$3
seconds=$4

rm -rf "$work"
mkdir -p "$work/corpus"
python3 "$(dirname "$0")/fuzz_seeds/make_seeds.py" "$work/seeds"
exec "$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$work/" -print_final_stats=1 "$work/corpus" "$work/seeds/$set"
