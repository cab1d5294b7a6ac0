#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs them for SECONDS in all (default 60, shared
# evenly, at least 10 s each) from a fresh seed corpus; fails on any crash, hang or sanitizer
# report.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
targets=(ReadTagsFuzz NameFuzz)
each=$((seconds / ${#targets[@]}))
[ "$each" -ge 10 ] || each=10

cmake --preset fuzz
cmake --build --preset fuzz --target "${targets[@]}" ReadTagsFuzzSeeds

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
for target in "${targets[@]}"; do
  work=build/fuzz/run-$target
  rm -rf "$work"
  mkdir -p "$work/corpus" "$work/artifacts"
  build/fuzz/ReadTagsFuzzSeeds "$work/corpus"
  # libFuzzer exits non-zero on a crash, a timeout or a sanitizer report.
  "build/fuzz/$target" -max_total_time="$each" -max_len=4096 -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$work/artifacts/" "$work/corpus"
  echo "$target: no failure in ${each}s"
done
