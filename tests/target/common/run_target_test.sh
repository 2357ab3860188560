#!/usr/bin/env bash
# usage: run_target_test.sh PROGRAM.bin QEMU ARGS...
# Boots the program with -kernel; a program that does not end within the
# time limit fails.
set -u
program=$1; shift
if [ ! -f "$program" ]; then
	echo "target test program $program is missing: run make target-tests" >&2
	exit 1
fi
# No sound device is wanted; boards with audio otherwise probe hosts.
timeout 30 "$@" -audiodev none,id=noaudio -kernel "$program" < /dev/null 2> >(grep -v "audiodev default parameter is deprecated" >&2)
status=$?
[ $status -eq 124 ] && echo "timed out: $program did not end" >&2
exit $status
