#!/usr/bin/env bash
# Builds a benchmark payload: the Arm ELF files of some Debian armel
# packages, concatenated in path order and cut to SIZE bytes.
# usage: make_payload.sh OUT SIZE PACKAGE...
set -euo pipefail
out=$1 size=$2; shift 2
here=$(cd "$(dirname "$0")" && pwd)
"$here/fetch_armel_packages.sh" "$out.pkgs" "$@"
# ELF, 32-bit, little-endian, executable or shared object, machine 40 (Arm).
: > "$out.tmp"
while IFS= read -r -d '' f; do
	case "$(head -c 20 "$f" | od -An -tx1 | tr -d ' \n')" in
	7f454c46010101??000000000000000002002800 | 7f454c46010101??000000000000000003002800)
		cat "$f" >> "$out.tmp"
		[ "$(stat -c %s "$out.tmp")" -lt "$size" ] || break ;;
	esac
done < <(find "$out.pkgs/root" -type f -print0 | sort -z)
rm -rf "$out.pkgs"
got=$(stat -c %s "$out.tmp")
if [ "$got" -lt "$size" ]; then
	echo "make_payload: the packages hold only $got bytes of Arm ELF files, $size wanted" >&2
	rm -f "$out.tmp"
	exit 1
fi
truncate -s "$size" "$out.tmp"
mv "$out.tmp" "$out"
