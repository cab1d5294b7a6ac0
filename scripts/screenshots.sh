#!/usr/bin/env bash
# Takes the README's pictures of the window on a virtual X server: the preview of a folder with
# names that clash, and a run of 20,000 files in progress. Writes docs/preview.png and
# docs/run.png. Usage: scripts/screenshots.sh [path/to/corvane]
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(pwd)/docs
exe=$(realpath "${1:-build/default/corvane}")
source tests/ui/xvfb_session.sh

# MP3 files with an ID3v1 tag: title, artist.
make_mp3s() {
  python3 - "$@" <<'PY'
import os, sys
folder, rows = sys.argv[1], sys.argv[2:]
os.makedirs(folder, exist_ok=True)
for row in rows:
    name, title, artist = row.split("|")
    field = lambda text: text.encode()[:30].ljust(30, b"\0")
    tag = b"TAG" + field(title) + field(artist) + b"\0" * 30 + b"\0" * 34 + b"\xff"
    with open(os.path.join(folder, name), "wb") as f:
        f.write(b"U" * 2000 + tag)
PY
}

start_xvfb
cp "$exe" "$work/corvane"
window_of() {
  local id=""
  for _ in $(seq 100); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1) || true
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  echo "no window $1" >&2
  cat "$work/app.log" >&2
  return 1
}
start() {
  (cd "$work" && LANG=ru_RU.UTF-8 exec "$work/corvane" >"$work/app.log" 2>&1) &
  app_pid=$!
  window=$(window_of '^Corvane 2\.1$')
  sleep 1
  xdotool mousemove --window "$window" 400 80 click 1  # the file list: the window takes keys
  sleep 0.2
}
stop() { kill "$app_pid"; wait "$app_pid" 2>/dev/null || true; app_pid=""; rm -f "$work"/corvane.ini; }

make_mp3s "$work/Music" "track01.mp3|Creeping Death|Metallica" "track02.mp3|Ride the Lightning|Metallica" \
  "track03.mp3|Fade to Black|Metallica" "Fade to Black.mp3|Fade to Black|Metallica" \
  "track05.mp3|Escape|Metallica" "track06.mp3|Escape|Metallica" "bonus.mp3||"
start
xdotool key --window "$window" alt+Cyrillic_ve   # every file of the folder
sleep 0.3
xdotool key --window "$window" alt+Cyrillic_es   # Preview
# xdotool's name search takes no Cyrillic here: the preview is the other visible window.
preview=""
for _ in $(seq 100); do
  preview=$(xdotool search --onlyvisible --name . 2>/dev/null | grep -vx "$window" | head -n1) || true
  [ -n "$preview" ] && break
  sleep 0.1
done
[ -n "$preview" ] || { echo "no preview window"; exit 1; }
sleep 0.5
xdotool mousemove --window "$preview" 700 12 click 1  # the Outcome header: problems first
sleep 0.5
import -window "$preview" "$out/preview.png"
stop

rm -rf "$work/Music"
rows=()
for i in $(seq 20000); do rows+=("t$i.mp3|Song $i|Artist"); done
make_mp3s "$work/Music" "${rows[@]}"
start
xdotool key --window "$window" alt+Cyrillic_ve
sleep 0.3
xdotool key --window "$window" alt+Cyrillic_o   # Process
sleep 0.4
import -window "$window" "$out/run.png"
stop
echo "wrote $out/preview.png and $out/run.png"
