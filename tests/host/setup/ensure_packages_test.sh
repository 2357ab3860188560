#!/usr/bin/env bash
# The package check behind `make demo` and `make test`, run as a user other
# than root on lists of its own: silent success when all is installed; with
# a package missing, a failing status and the one command to run as root,
# naming exactly the missing packages.
# usage: ensure_packages_test.sh REPO_ROOT
set -u
root=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$root/tools/ensure_packages.sh" "$work/"
chmod -R a+rX "$work"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

as_user() { # runs the copied script as a user other than root
	if [ "$(id -u)" = 0 ]; then
		HOME=$work setpriv --reuid=nobody --regid=nogroup --clear-groups "$work/ensure_packages.sh"
	else
		"$work/ensure_packages.sh"
	fi
}

printf 'bash coreutils   # present on every Debian machine\n' > "$work/packages.txt"
if ! out=$(as_user 2>&1); then
	fail "everything installed: the check failed: $out"
elif [ -n "$out" ]; then
	fail "everything installed: the check printed '$out'"
fi

printf 'bash dravo-no-such-package-a\n# a comment line\ncoreutils dravo-no-such-package-b  # two\n' \
	> "$work/packages.txt"
if out=$(as_user 2>&1); then
	fail "packages missing: the check succeeded"
fi
command=$(grep -c 'apt-get install' <<< "$out")
[ "$command" = 1 ] || fail "packages missing: $command apt-get install lines in '$out'"
grep -q "apt-get install -y --no-install-recommends dravo-no-such-package-a dravo-no-such-package-b$" \
	<<< "$out" || fail "packages missing: no install line naming exactly the missing ones in '$out'"

[ $failures -eq 0 ] && echo "package check as expected"
exit $failures
