#!/usr/bin/env bash
# Builds the benchmarks in Release in their own folder and runs them all, printing the figures:
# the micro-benchmarks, then the whole folder runs of the engine against the floor program.
#   bash bench/run.sh [--rounds N] [--dir FOLDER]
# The corpus (about 450 MB at a time) is written under FOLDER, else $TMPDIR, else /tmp.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

build=build/bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCORVANE_BUILD_UI=OFF \
  -DCORVANE_BUILD_BENCH=ON >/dev/null
cmake --build "$build" --target corvane_micro_bench corvane_whole_run_bench corvane_journal_bench \
  corvane_floor

dir="${TMPDIR:-/tmp}"
args=("$@")
for ((i = 0; i < ${#args[@]} - 1; i++)); do
  [ "${args[i]}" = "--dir" ] && dir="${args[i + 1]}"
done

echo
echo "machine: $(nproc) CPUs, $(lscpu | sed -n 's/^Model name: *//p'), kernel $(uname -r)"
echo "file system of $dir: $(df -T "$dir" | awk 'NR == 2 { print $2 }')"
echo "locale: LANG=${LANG:-} LC_ALL=${LC_ALL:-} LC_COLLATE=${LC_COLLATE:-}"
echo
"$build/corvane_micro_bench"
echo
"$build/corvane_whole_run_bench" "$@"
echo
"$build/corvane_journal_bench" "$@"
