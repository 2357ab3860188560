#!/usr/bin/env bash
# Fails when a compiled object would need a GOT slot or an absolute address
# in code or data: the image runs wherever it is loaded, and nothing but
# the start-up code's own table fix-up relocates it. Only the relocations
# of debug information and of the unwind tables (never loaded) may be
# absolute.
# usage: check_relocations.sh OBJECT...
set -euo pipefail
readelf=${TARGET_READELF:-arm-none-eabi-readelf}
status=0
for object in "$@"; do
	found=$("$readelf" -rW "$object" | awk '
		/^Relocation section/ { section = $3; gsub(/\047/, "", section); next }
		section !~ /^\.rel\.(debug|ARM\.ex)/ && $3 ~ /^R_ARM_(GOT|ABS32|ABS16|ABS12|ABS8|TARGET1)/ {
			print section ": " $3 " " $5
		}')
	if [ -n "$found" ]; then
		echo "$object has position-dependent relocations:" >&2
		echo "$found" >&2
		status=1
	fi
done
exit $status
