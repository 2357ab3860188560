#!/bin/sh
# Decodes a small Arm BCJ + LZMA2 stream with xzbench -o - and compares the
# bytes with xz -dc. usage: check_output.sh XZBENCH WORKDIR
set -eu
bench=$1
work=$2
rm -rf "$work"
mkdir -p "$work"
{ seq 1 20000; awk 'BEGIN { for (k = 0; k < 30000; k++) printf "%c%c%c%c", k % 251, 0x22, k % 7, (k % 3) ? 235 : 225 }'; } > "$work/sample"
# The image's payload options (one line, tools/image_xz_options).
read -r xz_options < "$(dirname "$0")/../image_xz_options"
# shellcheck disable=SC2086 # the options are words
xz $xz_options -c "$work/sample" > "$work/sample.xz"
xz -dc "$work/sample.xz" > "$work/expected"
"$bench" -n 1 -o - "$work/sample.xz" > "$work/decoded"
cmp "$work/expected" "$work/decoded"
"$bench" -n 1 -o "$work/decoded2" "$work/sample.xz" > /dev/null
cmp "$work/expected" "$work/decoded2"
