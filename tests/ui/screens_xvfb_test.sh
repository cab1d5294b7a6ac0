#!/usr/bin/env bash
# The preview and the run's screens painted by a real X server (xcb), not the offscreen
# platform: runs the given QtTest executables under Xvfb. Usage: screens_xvfb_test.sh <test>...
set -euo pipefail
tests=()
for t in "$@"; do tests+=("$(realpath "$t")"); done
source "$(dirname "$0")/xvfb_session.sh"
start_xvfb
for t in "${tests[@]}"; do
  (cd "$work" && LANG=ru_RU.UTF-8 "$t")
done
