#!/usr/bin/env bash
# Builds the fuzz target with clang and runs it for SECONDS (default 60) from a fresh seed
# corpus; fails on any crash, hang or sanitizer report.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"

cmake --preset fuzz
cmake --build --preset fuzz --target ReadTagsFuzz ReadTagsFuzzSeeds

work=build/fuzz/run-ReadTagsFuzz
rm -rf "$work"
mkdir -p "$work/corpus" "$work/artifacts"
build/fuzz/ReadTagsFuzzSeeds "$work/corpus"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# libFuzzer exits non-zero on a crash, a timeout or a sanitizer report.
build/fuzz/ReadTagsFuzz -max_total_time="$seconds" -max_len=2048 -timeout=10 \
  -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$work/artifacts/" "$work/corpus"
echo "ReadTagsFuzz: no failure in ${seconds}s"
