#!/usr/bin/env bash
# Drives the built program on a virtual X server as a user would: a click on the file list,
# the space key, and the Alt accelerators of the Russian captions, over a folder of generated
# MP3 files; checks the files on disk after each run. The program has no command line: at its
# first start its folder tree opens in the user's music folder. Usage: end_to_end_test.sh <corvane>
set -euo pipefail
# Now and then a key chord that xdotool sends is not taken by the window (about one run in
# fifteen here, at any step); the whole scenario gets three tries, each failure shown.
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

# An MP3 file: audio filler and an ID3v1 tag with title and artist.
mp3() {
  {
    head -c 2000 /dev/zero | tr '\0' 'U'
    printf 'TAG'
    for field in "$2" "$3" ""; do
      printf '%s' "$field"
      head -c $((30 - ${#field})) /dev/zero
    done
    head -c 34 /dev/zero
    printf '\377'
  } >"$1"
}

# The files have their names before the run has ended on the worker thread, and the mode
# boxes take keys again only once it has: waits until the journal's last record is a run's end
# record, then for the window to hear of it.
wait_for_run_end() {
  for _ in $(seq 400); do
    [[ $(tail -n1 "$work/corvane.journal" 2>/dev/null) == "E "* ]] && sleep 1 && return 0
    sleep 0.05
  done
  fail "the run did not end"
}

# Waits until `ls -R` of the music folder matches the pattern (extended regex, whole listing
# joined by '|').
wait_for_files() {
  local listing=""
  for _ in $(seq 200); do
    listing=$(cd "$work/Music" && find . -type f | sed 's|^\./||' | sort | paste -sd'|')
    [[ $listing =~ ^($1)$ ]] && wait_for_run_end && return 0
    sleep 0.05
  done
  fail "files are '$listing', expected '$1'"
}

cp "$exe" "$work/corvane"  # its settings and log files stay out of the build folder
mkdir -p "$work/Music/sub"
mp3 "$work/Music/a.mp3" Alpha Artist
mp3 "$work/Music/b.mp3" Beta Artist
mp3 "$work/Music/sub/c.mp3" Gamma Artist

start_xvfb
# The Russian layout alone, so xdotool finds every Cyrillic key in the keymap's first group:
# a key it must remap, or one in a second group, sometimes reaches the program as no key.
setxkbmap -layout ru

# A Russian user's first start: Russian captions, the folder tree in ~/Music.
(cd "$work/Music" && LANG=ru_RU.UTF-8 exec "$work/corvane" >"$work/app.log" 2>&1) &
app_pid=$!
window=""
for _ in $(seq 200); do
  window=$(xdotool search --onlyvisible --name '^Corvane 2\.1$' 2>/dev/null | head -n1) || true
  [ -n "$window" ] && break
  kill -0 "$app_pid" 2>/dev/null || fail "the program ended early"
  sleep 0.1
done
[ -n "$window" ] || fail "no window titled 'Corvane 2.1' appeared"
sleep 2  # the start-up scans and the first activation, with room for a loaded machine
# A chord through the X server's test extension, modifiers held around the key as a person
# holds them, to the focused window.
key() {
  xdotool windowfocus --sync "$window"
  local chord=$1 mods=()
  while [[ $chord == *+* ]]; do mods+=("${chord%%+*}"); chord=${chord#*+}; done
  for m in "${mods[@]}"; do xdotool keydown "$m"; sleep 0.05; done
  xdotool key "$chord"
  for m in "${mods[@]}"; do sleep 0.05; xdotool keyup "$m"; done
  sleep 0.2
}

# List mode (no settings yet): a click makes the first file current, space checks it, Alt+О
# (Обработать) renames it alone: Process follows the mark set by the key.
xdotool mousemove --window "$window" 400 80 click 1
sleep 0.2
key space
key alt+Cyrillic_o
wait_for_files '01 - Alpha\.mp3\|b\.mp3\|sub/c\.mp3|01 - Beta\.mp3\|a\.mp3\|sub/c\.mp3'

# Alt+В (все): every file of the folder, not the subfolder.
key alt+Cyrillic_ve
key alt+Cyrillic_o
wait_for_files '0[12] - Alpha\.mp3\|0[12] - Beta\.mp3\|sub/c\.mp3'

# Alt+Р (рекурсивно): the subfolder as well.
key alt+Cyrillic_er
key alt+Cyrillic_o
wait_for_files '0[12] - Alpha\.mp3\|0[12] - Beta\.mp3\|sub/01 - Gamma\.mp3'

# Alt+Е (Отменить): the last run is undone, the subfolder's file has its old name again.
key alt+Cyrillic_ie
wait_for_files '0[12] - Alpha\.mp3\|0[12] - Beta\.mp3\|sub/c\.mp3'

kill -0 "$app_pid" 2>/dev/null || fail "the program ended"
echo "three runs and an undo, driven by keyboard and mouse"
