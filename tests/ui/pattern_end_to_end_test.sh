#!/usr/bin/env bash
# The built program on a virtual X server with a name pattern in its settings file: Alt+О
# (Обработать) renames a folder tree as the pattern says, Alt+Е (Отменить) takes it back.
# Usage: pattern_end_to_end_test.sh <corvane>
set -euo pipefail
# A key chord that xdotool sends is now and then not taken (see end_to_end_test.sh): three tries.
if [ "${1:-}" != "--once" ]; then
  for attempt in 1 2 3; do
    bash "$0" --once "$1" && exit 0
    echo "attempt $attempt failed"
  done
  exit 1
fi
shift
exe=$(realpath "$1")
source "$(dirname "$0")/xvfb_session.sh"
fail() { echo "FAIL: $*"; ls -R "$work/Music"; cat "$work/app.log"; exit 1; }

# An MP3 file: audio filler and an ID3v1 tag with title, artist and album.
mp3() {
  {
    head -c 2000 /dev/zero | tr '\0' 'U'
    printf 'TAG'
    for field in "$2" "$3" "$4"; do
      printf '%s' "$field"
      head -c $((30 - ${#field})) /dev/zero
    done
    head -c 34 /dev/zero
    printf '\377'
  } >"$1"
}

# Waits until the music folder's files, joined by '|', match the extended regex, and the
# journal's last record is a run's end.
wait_for_files() {
  local listing=""
  for _ in $(seq 200); do
    listing=$(cd "$work/Music" && find . -type f | sed 's|^\./||' | sort | paste -sd'|')
    if [[ $listing =~ ^($1)$ && $(tail -n1 "$work/corvane.journal" 2>/dev/null) == "E "* ]]; then
      sleep 1
      return 0
    fi
    sleep 0.05
  done
  fail "files are '$listing', expected '$1'"
}

cp "$exe" "$work/corvane"
mkdir -p "$work/Music/sub"
mp3 "$work/Music/a.mp3" Alpha Artist "Best: Of"
mp3 "$work/Music/b.mp3" Beta Artist ""
mp3 "$work/Music/sub/c.mp3" Gamma "" ""
# Russian, all subfolders, "numbered" checked (a pattern makes it rest); line 16:
# "[%b - ][%a - ]%t (%n)" percent-encoded.
printf '%s\r\n' / "$work/Music" 1 0 0 1 1 0 0 0 0 "" "" "" "" \
  '%5B%25b%20-%20%5D%5B%25a%20-%20%5D%25t%20%28%25n%29' >"$work/corvane.ini"

start_xvfb
setxkbmap -layout ru
(cd "$work" && LANG=ru_RU.UTF-8 exec "$work/corvane" >"$work/app.log" 2>&1) &
app_pid=$!
window=""
for _ in $(seq 200); do
  window=$(xdotool search --onlyvisible --name '^Corvane 2\.1$' 2>/dev/null | head -n1) || true
  [ -n "$window" ] && break
  kill -0 "$app_pid" 2>/dev/null || fail "the program ended early"
  sleep 0.1
done
[ -n "$window" ] || fail "no window titled 'Corvane 2.1' appeared"
sleep 2
key() {
  xdotool windowfocus --sync "$window"
  xdotool keydown alt
  sleep 0.05
  xdotool key "$1"
  sleep 0.05
  xdotool keyup alt
  sleep 0.2
}

key Cyrillic_o
wait_for_files 'Artist - Beta \(02\)\.mp3\|Best_ Of - Artist - Alpha \(01\)\.mp3\|sub/Gamma \(01\)\.mp3'
key Cyrillic_ie
wait_for_files 'a\.mp3\|b\.mp3\|sub/c\.mp3'
kill -0 "$app_pid" 2>/dev/null || fail "the program ended"
echo "a run named by the pattern and its undo"
