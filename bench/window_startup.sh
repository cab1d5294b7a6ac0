#!/usr/bin/env bash
# Measures on a virtual X server: the time from the program's start to its window's first
# paint (median of several runs) and its peak resident memory once it has settled. With
# JOURNAL_RUNS=20 the program starts beside a journal of 20 finished runs of 500 renames, or
# JOURNAL_RENAMES each (made by corvane_journal_fill, built beside the program).
# Usage: [JOURNAL_RUNS=N [JOURNAL_RENAMES=M]] bench/window_startup.sh [path/to/corvane] [runs]
# Targets: 300 ms, 80 MB.
set -euo pipefail
cd "$(dirname "$0")/.."
exe=$(realpath "${1:-build/default/corvane}")
runs=${2:-7}
source tests/ui/xvfb_session.sh
cp "$exe" "$work/corvane"  # keeps its settings and log files out of the build folder
if [ "${JOURNAL_RUNS:-0}" -gt 0 ]; then
  "$(dirname "$exe")/corvane_journal_fill" "$work/corvane.journal" "$JOURNAL_RUNS" \
    "${JOURNAL_RENAMES:-500}"
  echo "journal: $JOURNAL_RUNS runs, $(wc -c <"$work/corvane.journal") bytes"
fi

start_xvfb

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }

# Painted: the window is viewable and its pixels hold more than a flat fill.
painted() {
  local id
  id=$(xwininfo -name "Corvane 2.1" 2>/dev/null | awk '/Window id:/ {print $4}') || return 1
  [ -n "$id" ] || return 1
  xwininfo -id "$id" | grep -q IsViewable || return 1
  [ "$(import -window "$id" png:- 2>/dev/null | convert png:- -format %k info:)" -gt 30 ]
}

times=()
rss_kb=0
for run in $(seq "$runs"); do
  start=$(now_ms)
  (cd "$work" && exec ./corvane >/dev/null 2>&1) &
  app_pid=$!
  until painted; do sleep 0.005; done
  times+=($(( $(now_ms) - start )))
  if [ "$run" -eq 1 ]; then
    sleep 2
    rss_kb=$(awk '/VmHWM/ {print $2}' "/proc/$app_pid/status")
  fi
  kill "$app_pid"; wait "$app_pid" 2>/dev/null || true
  app_pid=""
done

median=$(printf '%s\n' "${times[@]}" | sort -n | sed -n "$(( (runs + 1) / 2 ))p")
echo "start to first paint: median ${median} ms over ${runs} runs (${times[*]} ms; target 300 ms)"
echo "peak resident memory at rest: $(( rss_kb / 1024 )) MB (${rss_kb} kB; target 80 MB)"
