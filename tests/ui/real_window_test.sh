#!/usr/bin/env bash
# Starts the built program on a virtual X server with the real xcb platform and checks, from a
# screenshot, that its window is drawn at its size. Usage: real_window_test.sh <corvane> [shot.png]
set -euo pipefail
exe=$(realpath "$1")
shot_out=${2:-}
work=$(mktemp -d)
xvfb_pid=""
app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A copy, so the settings and log files it keeps beside itself stay out of the build folder.
cp "$exe" "$work/corvane"
mkdir -p "$work/Music/Albums" "$work/Music/Singles"

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"

(cd "$work/Music" && QT_QPA_PLATFORM=xcb exec "$work/corvane" >"$work/app.log" 2>&1) &
app_pid=$!

window=""
for _ in $(seq 200); do
  window=$(xwininfo -name "Corvane 2.1" 2>/dev/null | awk '/Window id:/ {print $4}') || true
  [ -n "$window" ] && xwininfo -id "$window" | grep -q "IsViewable" && break
  window=""
  kill -0 "$app_pid" 2>/dev/null || { echo "the program ended early"; cat "$work/app.log"; exit 1; }
  sleep 0.1
done
[ -n "$window" ] || { echo "no window titled 'Corvane 2.1' appeared"; cat "$work/app.log"; exit 1; }

# Drawn: many colours (text, bevels, icons), not one flat fill.
colours=0
for _ in $(seq 50); do
  import -window "$window" "$work/shot.png"
  colours=$(convert "$work/shot.png" -format %k info:)
  [ "$colours" -gt 30 ] && break
  sleep 0.1
done
size=$(identify -format "%wx%h" "$work/shot.png")
echo "window $window: $size, $colours colours"
[ "$size" = "535x364" ] || { echo "expected a 535x364 window"; exit 1; }
[ "$colours" -gt 30 ] || { echo "the window looks blank"; exit 1; }
[ -n "$shot_out" ] && cp "$work/shot.png" "$shot_out"
echo "real window drawn"
