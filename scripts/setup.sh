#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the tests and the benchmarks need, when they are missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libicu-dev                      # collation and the Windows-1251 code page
  zlib1g-dev                      # CRC-32 of the journal's records
  libzstd-dev                     # the log pane's lines, compressed in memory
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev libgl-dev libxkbcommon-dev  # the window
  libgtest-dev libgmock-dev       # engine and store tests
  lame id3v2 eyed3 python3-mutagen  # tests on files written by real taggers
  libbenchmark-dev                # benchmarks
  clang libclang-rt-14-dev        # the fuzz target (libFuzzer)
  clang-format                    # formatting check
  xvfb xdotool x11-utils imagemagick  # tests of the real window under a virtual X server
  fonts-dejavu-core               # a font for the window under a virtual X server
  dbus-daemon at-spi2-core python3-pyatspi  # the window read and pressed through AT-SPI
  desktop-file-utils              # checks the installed desktop entry
  appstream man-db dpkg-dev       # checks the metainfo and the man page; builds the package
  exfat-fuse exfatprogs fusefat dosfstools ntfs-3g  # renames on FUSE file systems (loop images)
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
  echo "Missing packages. Install them with:" >&2
  echo "  sudo apt-get install ${missing[*]}" >&2
  exit 1
fi
