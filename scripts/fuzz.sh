#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for SECONDS (default 25) from a fresh seed
# corpus; fails on any crash, hang or sanitizer report. Names given after SECONDS run only
# those targets: bash scripts/fuzz.sh 60 LogFileFuzz
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-25}"
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(ReadTagsFuzz NameFuzz PatternFuzz SettingsFileFuzz LogFileFuzz JournalFuzz)

cmake --preset fuzz
cmake --build --preset fuzz --target "${targets[@]}" ReadTagsFuzzSeeds JournalFuzzSeeds

# The text seeds: typical files, odd line ends, and a CR LF split between two of the settings
# reader's 4 KB reads.
seed_settings() {
  printf '/\r\n/home/user/Music\r\n1\r\n0\r\n0\r\n1\r\n1\r\n0\r\n1\r\n0\r\n0\r\n' >"$1/typical"
  printf 'c\r\n/m\nx\r\n1\r\n0x10\r\n$1F\r\n -7\r\n+2147483647\r\n2147483648\x1arest' >"$1/lf_hex_ctrl_z"
  { printf '/\r\n/'; head -c 4091 /dev/zero | tr '\0' 'a'; printf '\r\n1\r\n0\r\n'; } >"$1/crlf_across_reads"
}
# A pattern line before each MP3 seed.
seed_patterns() {
  build/fuzz/ReadTagsFuzzSeeds "$1/mp3"
  local patterns=('[%n - ][%a - ]%t' '%y %b [CD%c ]%d - %t' '[%a [%b - %t' '..%x %% %t..' '')
  local i=0 seed
  for seed in "$1"/mp3/*; do
    { printf '%s\n' "${patterns[i % ${#patterns[@]}]}"; cat "$seed"; } >"$1/$(basename "$seed")"
    i=$((i + 1))
  done
  rm -r "$1/mp3"
}
# A journal of both versions: folders by path and by name, identities, a case-only pair, a
# settled run with a folder pending, and an undo.
seed_journal() {
  build/fuzz/JournalFuzzSeeds "$1"
}
seed_log() {
  printf 'Folder started [/m/]\r\nFile is renamed [a.mp3]->[01 - A.mp3]\r\n' >"$1/typical"
  printf 'one\rtwo\nthree\r\n\r\nfour\0after nul' >"$1/mixed_ends"
}

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
for target in "${targets[@]}"; do
  work=build/fuzz/run-$target
  rm -rf "$work"
  mkdir -p "$work/corpus" "$work/artifacts"
  time=$seconds
  case $target in
    ReadTagsFuzz) build/fuzz/ReadTagsFuzzSeeds "$work/corpus"; max_len=2048 ;;
    # Longer inputs reach the ID3v2.4 walk past the first 512 bytes.
    NameFuzz) build/fuzz/ReadTagsFuzzSeeds "$work/corpus"; max_len=4096 ;;
    # At most 10 s: the pattern's rules are few, and the tag reader has its own targets.
    PatternFuzz) seed_patterns "$work/corpus"; max_len=4096; time=$((seconds < 10 ? seconds : 10)) ;;
    SettingsFileFuzz) seed_settings "$work/corpus"; max_len=16384 ;;
    LogFileFuzz) seed_log "$work/corpus"; max_len=16384 ;;
    JournalFuzz) seed_journal "$work/corpus"; max_len=8192; time=$((seconds < 10 ? seconds : 10)) ;;
    *) echo "unknown fuzz target: $target" >&2; exit 2 ;;
  esac
  # libFuzzer exits non-zero on a crash, a timeout or a sanitizer report.
  "build/fuzz/$target" -max_total_time="$time" -max_len="$max_len" -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$work/artifacts/" "$work/corpus"
  echo "$target: no failure in ${time}s"
done
