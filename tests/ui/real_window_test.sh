#!/usr/bin/env bash
# Starts the built program on a virtual X server with the real xcb platform and checks, from a
# screenshot, that its window is drawn at its size. Usage: real_window_test.sh <corvane> [shot.png]
set -euo pipefail
exe=$(realpath "$1")
shot_out=${2:-}
source "$(dirname "$0")/xvfb_session.sh"

# A copy, so the settings and log files it keeps beside itself stay out of the build folder.
cp "$exe" "$work/corvane"
mkdir -p "$work/Music/Albums" "$work/Music/Singles"

start_xvfb

(cd "$work/Music" && exec "$work/corvane" >"$work/app.log" 2>&1) &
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

# The caption as the window manager shows it: exactly the title, nothing appended.
for property in _NET_WM_NAME WM_NAME; do
  caption=$(xprop -id "$window" "$property" | sed -n 's/^[^=]*= "\(.*\)"$/\1/p')
  [ "$caption" = "Corvane 2.1" ] || { echo "$property is '$caption', expected 'Corvane 2.1'"; exit 1; }
done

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
