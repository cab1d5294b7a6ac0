#!/usr/bin/env bash
# Checks that every tracked C and C++ file follows .clang-format and names each one that does
# not; with --fix, formats them in place instead.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -d '' files < <(git ls-files -z -- '*.c' '*.cpp' '*.h')
if [ "${1:-}" = "--fix" ]; then
  clang-format -i -- "${files[@]}"
  exit 0
fi
if ! clang-format --dry-run --Werror -- "${files[@]}"; then
  echo "Not formatted as .clang-format says; run: bash scripts/format.sh --fix" >&2
  exit 1
fi
echo "format: ${#files[@]} files follow .clang-format"
