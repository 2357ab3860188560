#!/usr/bin/env bash
# Fetches the armel build of Debian's libfdt-dev for the image and unpacks
# it into DIR (lib/libfdt.a, include/). Installing the package would replace
# the host's, so it is only downloaded. The armel architecture must be
# known to apt (tools/ensure_packages.sh adds it as root).
# usage: fetch_target_libfdt.sh DIR
set -euo pipefail
dir=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/libfdt.XXXXXX")
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"  # apt downloads as its own user

if ! dpkg --print-foreign-architectures | grep -qx armel; then
	echo "fetch_target_libfdt: apt does not know the armel architecture;" \
		"run as root: dpkg --add-architecture armel && apt-get update" >&2
	exit 1
fi
(cd "$work" && apt-get download -q libfdt-dev:armel > /dev/null) || {
	echo "fetch_target_libfdt: could not download libfdt-dev:armel (apt-get update?)" >&2
	exit 1
}
dpkg-deb -x "$work"/libfdt-dev_*_armel.deb "$work/root"

rm -rf "$dir.tmp"
mkdir -p "$dir.tmp/lib" "$dir.tmp/include"
cp "$work"/root/usr/lib/arm-linux-gnueabi/libfdt.a "$dir.tmp/lib/"
cp "$work"/root/usr/include/libfdt.h "$work"/root/usr/include/libfdt_env.h \
	"$work"/root/usr/include/fdt.h "$dir.tmp/include/"
rm -rf "$dir"
mv "$dir.tmp" "$dir"
