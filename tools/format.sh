#!/usr/bin/env bash
# Puts every tracked C++ file into the tree's style (.clang-format); with
# --check it changes nothing and fails when a file is out of style.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = --check ]; then
	clang-format --dry-run -Werror "${files[@]}"
else
	clang-format -i "${files[@]}"
fi
