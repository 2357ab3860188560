#!/usr/bin/env bash
# Wraps a kernel binary into a boot image: compresses it into the payload,
# links the payload with the decompressor and the EFI stub, and writes the
# raw image. Nothing is left at the output path unless every step worked.
#
# usage: build_image.sh --output IMAGE [--kernel FILE | --stream FILE.xz --size N]
#                       [--bss BYTES] --script LINK_SCRIPT --objects "OBJ..."
#   --kernel   the kernel binary to compress
#   --stream   an existing XZ stream to carry as it is, with decoded size N
#   --bss      the kernel's BSS size for the image extension table (default 0)
#   --script   the preprocessed image/image.ld.S
#   --size-word-mod4 K
#              pad the read-only data so that the size word lands at an
#              offset of K modulo 4 (for tests of its unaligned readers)
# Tools come from the environment: TARGET_CC, TARGET_LD, TARGET_OBJCOPY.
set -euo pipefail

die() { echo "build_image: $*" >&2; exit 1; }
# A failed build leaves no image behind, not even an older one.
on_exit() {
	status=$?
	[ -n "${work:-}" ] && rm -rf "$work"
	if [ $status -ne 0 ] && [ -n "${output:-}" ]; then
		rm -f "$output" "$output.elf" "$output.map" "$output.tmp" "$output.elf.tmp" "$output.map.tmp"
	fi
}
trap on_exit EXIT

kernel= stream= size= bss=0 output= objects= script= size_word_mod4=
while [ $# -gt 0 ]; do
	case "$1" in
	--kernel) kernel=$2; shift 2 ;;
	--stream) stream=$2; shift 2 ;;
	--size) size=$2; shift 2 ;;
	--bss) bss=$2; shift 2 ;;
	--output) output=$2; shift 2 ;;
	--objects) objects=$2; shift 2 ;;
	--script) script=$2; shift 2 ;;
	--size-word-mod4) size_word_mod4=$2; shift 2 ;;
	*) die "unknown argument '$1'" ;;
	esac
done

[ -n "$output" ] || die "no output file given"
[ -n "$objects" ] || die "no objects given"
: "${TARGET_CC:=arm-none-eabi-gcc}" "${TARGET_LD:=arm-none-eabi-ld}" "${TARGET_OBJCOPY:=arm-none-eabi-objcopy}"
here=$(cd "$(dirname "$0")/.." && pwd)

is_number() { [[ "$1" =~ ^(0[xX][0-9a-fA-F]+|[0-9]+)$ ]]; }
is_number "$bss" || die "kernel BSS size '$bss' is not a number"
(( bss <= 0xffffffff )) || die "kernel BSS size $bss does not fit the 32-bit table word"

work=$(mktemp -d "${TMPDIR:-/tmp}/build_image.XXXXXX")

if [ -n "$kernel" ]; then
	[ -z "$stream" ] || die "give either --kernel or --stream"
	[ -e "$kernel" ] || die "kernel file '$kernel' does not exist"
	[ -f "$kernel" ] || die "kernel '$kernel' is not a regular file"
	[ -r "$kernel" ] || die "kernel file '$kernel' is not readable"
	size=$(stat -c %s -- "$kernel")
	# An empty payload would decode to nothing and the image enter zeros.
	(( size > 0 )) || die "kernel file '$kernel' is empty"
	(( size <= 0xffffffff )) || die "kernel '$kernel' is $size bytes: too large for the 32-bit size word"
	# The payload's options, written once for the build and the tests.
	xz_options_file=$here/tools/image_xz_options
	xz_options=()
	read -r -a xz_options < "$xz_options_file" 2> /dev/null || true
	(( ${#xz_options[@]} > 0 )) || die "no xz options in '$xz_options_file'"
	xz "${xz_options[@]}" --stdout -- "$kernel" > "$work/stream.xz" || die "xz failed on '$kernel'"
else
	[ -n "$stream" ] || die "no kernel given (--kernel FILE)"
	[ -r "$stream" ] || die "stream file '$stream' is not readable"
	is_number "${size:-}" || die "--stream needs --size with the decoded size"
	(( size <= 0xffffffff )) || die "decoded size $size does not fit the 32-bit size word"
	cp -- "$stream" "$work/stream.xz"
fi

# The payload: the stream followed by its decoded size, little-endian.
cp "$work/stream.xz" "$work/payload.bin"
printf "$(printf '\\x%02x\\x%02x\\x%02x\\x%02x' \
	$((size & 0xff)) $(((size >> 8) & 0xff)) $(((size >> 16) & 0xff)) $(((size >> 24) & 0xff)))" \
	>> "$work/payload.bin"

[ -r "$script" ] || die "linker script '$script' is not readable"

link() { # $1: bytes of fill before the payload
	"$TARGET_CC" -c -I"$here" -DPAYLOAD_FILE="\"$work/payload.bin\"" -DPAYLOAD_SKEW="$1" \
		-o "$work/payload.o" "$here/image/payload.S"
	"$TARGET_CC" -c -I"$here" -DKERNEL_BSS_EXTENT="$bss" \
		-o "$work/info_table.o" "$here/image/info_table.S"
	# --gc-sections drops what nothing refers to; the linker script keeps
	# what only the header, the tables and the entry points reach.
	# shellcheck disable=SC2086
	"$TARGET_LD" -T "$script" --no-undefined -nostdlib --gc-sections --fix-v4bx -z noexecstack \
		-Map "$work/image.map" -o "$work/image.elf" \
		$objects "$work/info_table.o" "$work/payload.o"
}
link 0
if [ -n "$size_word_mod4" ]; then
	at=$(( 0x$("${TARGET_NM:-arm-none-eabi-nm}" "$work/image.elf" | awk '$3 == "payload_size_word" {print $1}') ))
	link $(( (size_word_mod4 - at) & 3 ))
fi
"$TARGET_OBJCOPY" -O binary -j .header -j .text -j .data "$work/image.elf" "$work/image.bin"

mkdir -p "$(dirname "$output")"
cp "$work/image.elf" "$output.elf.tmp"
cp "$work/image.map" "$output.map.tmp"
cp "$work/image.bin" "$output.tmp"
mv -f "$output.elf.tmp" "$output.elf"
mv -f "$output.map.tmp" "$output.map"
mv -f "$output.tmp" "$output"
echo "build_image: $output ($(stat -c %s "$output") bytes, kernel $size bytes)"
