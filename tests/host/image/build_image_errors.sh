#!/usr/bin/env bash
# The image build refuses kernels it cannot wrap: a clear message, a failing
# status and no image left at the output path (not even an older one).
# usage: build_image_errors.sh REPO_ROOT
set -u
root=$1
objects=unused # every refusal comes before the link
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

expect_refusal() { # $1 = what, $2 = expected message part, rest = kernel arguments
	local what=$1 message=$2; shift 2
	echo stale > "$work/out.img"
	if out=$("$root/tools/build_image.sh" --objects "$objects" --output "$work/out.img" "$@" 2>&1); then
		echo "FAIL: $what: the build succeeded"; failures=$((failures + 1)); return
	fi
	case "$out" in
	*"$message"*) ;;
	*) echo "FAIL: $what: message '$out' lacks '$message'"; failures=$((failures + 1)) ;;
	esac
	if [ -e "$work/out.img" ]; then
		echo "FAIL: $what: an image was left behind"; failures=$((failures + 1))
	fi
}

expect_refusal "missing kernel" "does not exist" --kernel "$work/nothing.bin"
mkdir "$work/dir.bin"
expect_refusal "directory as kernel" "not a regular file" --kernel "$work/dir.bin"
: > "$work/empty.bin"
expect_refusal "empty kernel" "is empty" --kernel "$work/empty.bin"
truncate -s 4G "$work/huge.bin"
expect_refusal "kernel of 4 GiB" "too large for the 32-bit size word" --kernel "$work/huge.bin"
printf 'k' > "$work/unreadable.bin"; chmod 000 "$work/unreadable.bin"
if [ "$(id -u)" != 0 ]; then # root reads every file
	expect_refusal "unreadable kernel" "not readable" --kernel "$work/unreadable.bin"
fi
expect_refusal "BSS size not a number" "not a number" --kernel "$root/README.md" --bss 12k

[ $failures -eq 0 ] && echo "all refusals as expected"
exit $failures
