#!/usr/bin/env bash
# usage: run_seeded.sh PROGRAM.bin QEMU ARGS...
# Runs a target test that draws its cases from a seed: a new seed each run,
# or XZ_CORRUPT_SEED to replay one. The seed reaches the program as its
# semihosting command line.
set -u
here=$(dirname "$0")
seed=${XZ_CORRUPT_SEED:-$(od -An -N4 -tu4 /dev/urandom | tr -d ' ')}
printf 'seed %u (0x%08x): XZ_CORRUPT_SEED=%u replays this run\n' "$seed" "$seed" "$seed"
exec "$here/../common/run_target_test.sh" "$@" -append "$seed"
