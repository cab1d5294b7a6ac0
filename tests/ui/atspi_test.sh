#!/usr/bin/env bash
# Starts the built program on a virtual X server with its own session bus and accessibility bus,
# and drives it through AT-SPI as a screen reader would (atspi_probe.py).
# Usage: atspi_test.sh <corvane>. Exits 77 (skipped, with the reason) when the machine lacks
# the accessibility bus or the AT-SPI client.
set -euo pipefail
exe=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
launcher=/usr/libexec/at-spi-bus-launcher

if [ -z "${CORVANE_IN_SESSION:-}" ]; then
  for need in dbus-run-session "$launcher" /usr/bin/python3; do
    command -v "$need" >/dev/null || { echo "SKIP: $need is missing (scripts/setup.sh)"; exit 77; }
  done
  /usr/bin/python3 -c "import pyatspi" 2>/dev/null ||
    { echo "SKIP: python3-pyatspi is missing (scripts/setup.sh)"; exit 77; }
  # The buses and their services keep their sockets and settings under the runtime folder
  # (else in the home): a folder of its own keeps them from every other session on the machine.
  runtime=$(mktemp -d)
  trap 'rm -rf "$runtime"' EXIT
  XDG_RUNTIME_DIR=$runtime CORVANE_IN_SESSION=1 dbus-run-session -- bash "$0" "$@"
  exit
fi

source "$here/xvfb_session.sh"
start_xvfb  # first: the accessibility bus is named after the display
"$launcher" --launch-immediately >"$work/bus.log" 2>&1 &
bus_pid=$!
trap 'kill "$bus_pid" 2>/dev/null || true; cleanup' EXIT

cp "$exe" "$work/corvane"
printf 'one\ntwo\n' >"$work/corvane.log"
# Qt speaks AT-SPI only when asked; a screen reader asks through the desktop's settings.
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
# A Russian user's first start: Russian captions.
(cd "$work" && LANG=ru_RU.UTF-8 exec "$work/corvane" >"$work/app.log" 2>&1) &
app_pid=$!

if ! timeout 60 /usr/bin/python3 -u "$here/atspi_probe.py"; then
  echo "--- program output"
  cat "$work/app.log"
  exit 1
fi
