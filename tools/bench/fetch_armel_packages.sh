#!/usr/bin/env bash
# Downloads Debian armel packages and unpacks each into DIR/root (no
# installation: the host's own packages stay as they are). The armel
# architecture must be known to apt (dpkg --add-architecture armel).
# usage: fetch_armel_packages.sh DIR PACKAGE...
set -euo pipefail
dir=$1; shift
if ! dpkg --print-foreign-architectures | grep -qx armel; then
	echo "fetch_armel_packages: apt does not know the armel architecture;" \
		"run as root: dpkg --add-architecture armel && apt-get update" >&2
	exit 1
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/armel.XXXXXX")
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"  # apt downloads as its own user
for package in "$@"; do
	(cd "$work" && apt-get download -q "$package:armel" > /dev/null) || {
		echo "fetch_armel_packages: could not download $package:armel (apt-get update?)" >&2
		exit 1
	}
done
rm -rf "$dir.tmp"
mkdir -p "$dir.tmp/root"
for deb in "$work"/*.deb; do
	dpkg-deb -x "$deb" "$dir.tmp/root"
done
rm -rf "$dir"
mv "$dir.tmp" "$dir"
