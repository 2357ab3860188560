#!/bin/sh
# Runs a device-tree fuzz target for a bounded time from seeds made here:
# the boot tests' trees compiled by dtc (total sizes padded to 8 bytes, so
# that a tree placed against a guard page stays 8-byte aligned), and the
# damaged trees that once hung a walk (a negative property length) or made
# the kernel-tree build copy about 4 GiB (a reservation map without its
# terminating entry). Each tree is wrapped as the target reads its input:
#   memory-base  a guess (inside or outside the trees' RAM), then the tree;
#                a legacy tag list too
#   kernel-tree  as a "dtb=" file and as the firmware's table, after a
#                short command line
# usage: run_tree_fuzz.sh FUZZER SOURCE-ROOT WORKDIR SECONDS memory-base|kernel-tree
set -eu
fuzzer=$1
root=$2
work=$3
seconds=$4
kind=$5

rm -rf "$work"
mkdir -p "$work/corpus" "$work/trees"
for dts in "$root"/tests/boot/trees/*.dts; do
    dtc -q -I dts -O dtb -a 8 -o "$work/trees/$(basename "$dts" .dts).dtb" "$dts"
done
python3 "$root/tests/boot/make_bad_tree.py" "$root/tests/boot/trees/vexpress-a15-odd-base.dts" \
    "$work/trees/negative-length.dtb" length /memory@80100000 reg 0xfffffff4
python3 "$root/tests/boot/make_bad_tree.py" "$root/tests/boot/trees/uefi-file.dts" \
    "$work/trees/unterminated-reservations.dtb" unterminated-reservations

case $kind in
memory-base)
    printf '\005\000\000\000\001\000\101\124\000\000\000\000' > "$work/trees/tag-list"
    for tree in "$work"/trees/*; do
        for guess in '\210\000\000\000' '\100\000\000\000'; do
            { printf "$guess"; cat "$tree"; } \
                > "$work/corpus/$(basename "$tree")-$(printf "$guess" | od -An -tx1 | tr -d ' \n')"
        done
    done
    ;;
kernel-tree)
    # "console=ttyAMA0" in UTF-16LE: 30 bytes.
    options=$(printf 'console=ttyAMA0' | od -An -c | tr -d ' \n' | sed 's/./&\\000/g')
    for tree in "$work"/trees/*.dtb; do
        name=$(basename "$tree" .dtb)
        { printf '\001\036\000'; printf "$options"; cat "$tree"; } > "$work/corpus/file-$name"
        { printf '\000\036\000'; printf "$options"; cat "$tree"; } > "$work/corpus/firmware-$name"
    done
    ;;
*)
    echo "run_tree_fuzz.sh: unknown kind $kind" >&2
    exit 2
    ;;
esac

exec "$fuzzer" -max_total_time="$seconds" -timeout=10 -max_len=4096 -rss_limit_mb=2048 \
    -artifact_prefix="$work/" -print_final_stats=1 "$work/corpus"
