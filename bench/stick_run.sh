#!/usr/bin/env bash
# The run on a USB stick's file system as most desktops mount one: exFAT through FUSE
# (exfat-fuse), on a loop image. Times the journaled run of 3,000 files and its undo against
# the floor, which renames plainly there, on the same mount. Needs root (loop device, mount).
#   bash bench/stick_run.sh [--rounds N]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build/bench}
if [ ! -x "$build/corvane_journal_bench" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCORVANE_BUILD_UI=OFF \
    -DCORVANE_BUILD_BENCH=ON >/dev/null
  cmake --build "$build" --target corvane_journal_bench >/dev/null
fi

work=$(mktemp -d)
loop=
cleanup() {
  mountpoint -q "$work/mnt" && { fusermount -u "$work/mnt" || umount -l "$work/mnt"; }
  [ -n "$loop" ] && losetup -d "$loop"
  rm -rf "$work"
}
trap cleanup EXIT
truncate -s 1G "$work/stick.img"
mkfs.exfat "$work/stick.img" >/dev/null
loop=$(losetup -f --show "$work/stick.img")
mkdir "$work/mnt"
mount.exfat-fuse "$loop" "$work/mnt" >/dev/null 2>&1

echo "machine: $(nproc) CPUs; $(mount.exfat-fuse -V 2>&1 | head -1)"
"$build/corvane_journal_bench" --dir "$work/mnt" --only stick "$@"
