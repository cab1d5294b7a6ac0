#!/usr/bin/env bash
# The preview and the run's screens painted by a real X server (xcb), not the offscreen
# platform: runs the given QtTest executables under Xvfb. Usage: screens_xvfb_test.sh <test>...
set -euo pipefail
tests=()
for t in "$@"; do tests+=("$(realpath "$t")"); done
source "$(dirname "$0")/xvfb_session.sh"
start_xvfb
# Under the sanitizers: the xcb platform's D-Bus library keeps a buffer to the end, not ours.
printf 'leak:libdbus-1.so\n' >"$work/lsan.supp"
export LSAN_OPTIONS="suppressions=$work/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
for t in "${tests[@]}"; do
  (cd "$work" && LANG=ru_RU.UTF-8 "$t")
done
