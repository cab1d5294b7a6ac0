#!/usr/bin/env bash
# Builds the Debian package from the program's own build and checks it without installing it:
# its dependencies, its files, and the program it holds, unpacked into a temporary folder.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset program "$@" >/dev/null
cmake --build --preset program
(cd build/program && cpack -G DEB >/dev/null)
deb=$(ls build/program/corvane_*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
echo "package: $deb"
echo "depends: $depends"
for lib in libqt6widgets6 libqt6svg6 libicu72 libc6; do
  grep -q "$lib" <<<"$depends" || { echo "the package does not depend on $lib" >&2; exit 1; }
done
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"
for path in usr/bin/corvane usr/share/applications/corvane.desktop usr/share/man/man1/corvane.1 \
  usr/share/metainfo/org.corvane.Corvane.metainfo.xml usr/share/corvane/ReadMeEng.txt; do
  [ -e "$root/$path" ] || { echo "not in the package: $path" >&2; exit 1; }
done
desktop-file-validate "$root/usr/share/applications/corvane.desktop"
appstreamcli validate --no-net "$root/usr/share/metainfo/org.corvane.Corvane.metainfo.xml"
warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$root/usr/share/man/man1/corvane.1" 2>&1 >/dev/null)
[ -z "$warnings" ] || { echo "man -l corvane.1: $warnings" >&2; exit 1; }
version=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM HOME="$root" "$root/usr/bin/corvane" --version)
[ "$version" = "Corvane 2.1" ] || { echo "corvane --version printed: $version" >&2; exit 1; }
echo "package: $version runs from the unpacked package"
