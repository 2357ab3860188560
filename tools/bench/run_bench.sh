#!/usr/bin/env bash
# Runs each benchmark stream twice under QEMU with the counting plugin: the
# boot image from its first instruction to the kernel's (the RAM base of
# virt-a15 in tests/boot/machines.py + KERNEL_LOAD_OFFSET of image/layout.h), and the
# liblzma reference from entry to exit. Prints one line per stream.
# usage: run_bench.sh PLUGIN DIR DECODED_BYTES NAME...
#   DIR/NAME.img and DIR/NAME.liblzma.elf must exist.
set -euo pipefail
plugin=$1 dir=$2 bytes=$3; shift 3
here=$(cd "$(dirname "$0")/../.." && pwd)
load_offset=$(awk '$1 == "#define" && $2 == "KERNEL_LOAD_OFFSET" { print $3 }' "$here/image/layout.h")
machines=$here/tests/boot/machines.py
ram_base=$(python3 "$machines" --get virt-a15 ram_base)
kernel_entry=$(printf '0x%x' $((ram_base + load_offset)))
read -ra machine_args <<< "$(python3 "$machines" --qemu-args virt-a15)"
# 1 GiB of RAM (the last -m counts) for the 32 MiB streams and their output.
qemu=(qemu-system-arm "${machine_args[@]}" -m 1024)

count() { # $1: result file, rest: qemu arguments
	local out=$1; shift
	rm -f "$out"
	if ! INSN_COUNT_OUT=$out timeout 1800 "${qemu[@]}" "$@" < /dev/null > "$out.log" 2>&1; then
		echo "run_bench: QEMU failed or timed out: $* (see $out.log)" >&2
		return 1
	fi
	[ -s "$out" ] || { echo "run_bench: no count from $*" >&2; return 1; }
	awk '{ print $2 }' "$out"
}

printf '%-10s %14s %16s %7s\n' stream "image insns/B" "liblzma insns/B" ratio
for name in "$@"; do
	image=$(count "$dir/$name.img.count" -kernel "$dir/$name.img" -plugin "$plugin,stop=$kernel_entry")
	reference=$(count "$dir/$name.liblzma.count" -kernel "$dir/$name.liblzma.elf" -plugin "$plugin")
	awk -v n="$name" -v a="$image" -v b="$reference" -v s="$bytes" \
		'BEGIN { printf "%-10s %14.2f %16.2f %7.3f\n", n, a / s, b / s, a / b }'
done
