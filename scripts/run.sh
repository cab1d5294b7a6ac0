#!/usr/bin/env bash
# Sets up, builds the program alone (no tests, no benchmarks) and starts it. Its settings, log
# and journal live beside it, in build/program/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset program >/dev/null
cmake --build --preset program
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display found (DISPLAY and WAYLAND_DISPLAY are empty)." >&2
  echo "Run this from a desktop session, or start a virtual one: xvfb-run -a bash scripts/run.sh" >&2
  echo "Without a window: ./build/program/corvane --help" >&2
  exit 1
fi
exec ./build/program/corvane "$@"
