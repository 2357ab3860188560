#!/usr/bin/env bash
# Makes sure the packages of tools/packages.txt are installed and that apt
# can fetch the armel libfdt. As root it installs what is missing; as
# another user it names the one command to run as root and fails. Costs a
# dpkg query and a look at apt's lists when everything is there.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

mapfile -t wanted < <(sed 's/#.*//' "$here/packages.txt" | tr -s ' \t' '\n' | sed '/^$/d')
installed=$(dpkg-query -W -f='${Package} ${db:Status-Status}\n' "${wanted[@]}" 2>/dev/null || true)
missing=()
for package in "${wanted[@]}"; do
	grep -qx "$package installed" <<< "$installed" || missing+=("$package")
done

steps=()
if ! dpkg --print-foreign-architectures | grep -qx armel; then
	steps+=("dpkg --add-architecture armel")
	need_update=1
elif ! compgen -G '/var/lib/apt/lists/*_binary-armel_Packages*' > /dev/null; then
	need_update=1   # armel known, but apt has no list of its packages yet
else
	need_update=
fi
[ ${#missing[@]} -eq 0 ] && [ -z "$need_update" ] && exit 0

steps+=("apt-get update")
[ ${#missing[@]} -eq 0 ] || steps+=("apt-get install -y --no-install-recommends ${missing[*]}")
command=$(printf ' && %s' "${steps[@]}")
command=${command# && }

if [ "$(id -u)" != 0 ]; then
	echo "ensure_packages: ${missing[*]:-the armel package lists} missing; run as root:" >&2
	echo "  $command" >&2
	exit 1
fi
echo "ensure_packages: $command" >&2
export DEBIAN_FRONTEND=noninteractive
for step in "${steps[@]}"; do
	$step -q > /dev/null
done
