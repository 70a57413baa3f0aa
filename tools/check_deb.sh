#!/usr/bin/env bash
# Builds the Debian package, installs it on this machine with apt-get, checks that the
# programs run and that the man page reads, then removes the package again. Run as root.
# Usage: tools/check_deb.sh [BUILD_DIR]   (default: build/package in the repository)
set -euo pipefail
root=$(dirname "$(dirname "$(realpath "${BASH_SOURCE[0]}")")")
source "$root/tools/deps.sh"
source "$root/tools/build.sh"
build=${1:-$root/build/package}
fail() {
  echo "check_deb: $*" >&2
  exit 1
}

[ "$(id -u)" -eq 0 ] || fail "run as root: the package is installed with apt-get"
if dpkg-query -W -f='${Status}' pictrove 2>/dev/null | grep -q 'install ok installed'; then
  fail "a pictrove package is installed already; remove it first"
fi
pictrove_install_deps
pictrove_configure "$build" -DCMAKE_BUILD_TYPE=Release -DPICTROVE_TESTS=OFF
pictrove_build "$build"
rm -f "$build"/pictrove_*.deb
echo "-- packaging"
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$build" >"$build/cpack.log" 2>&1 ||
  { cat "$build/cpack.log"; fail "cpack failed"; }
debs=("$build"/pictrove_*.deb)
deb=${debs[0]}
[ -f "$deb" ] || fail "cpack made no pictrove_*.deb"
echo "-- $(basename "$deb")"
dpkg-deb -f "$deb" Depends Recommends

trap 'echo "-- removing the package"; apt-get remove -y -q pictrove >/dev/null' EXIT
DEBIAN_FRONTEND=noninteractive apt-get install -y -q "$deb" >"$build/apt.log" 2>&1 ||
  { cat "$build/apt.log"; fail "apt-get install failed"; }

/usr/bin/pictrove-cli --version || fail "pictrove-cli --version failed"
/usr/bin/pictrove-thumbnailer --version || fail "pictrove-thumbnailer --version failed"
MANWIDTH=80 man -l /usr/share/man/man1/pictrove-cli.1.gz | grep -q '^EXAMPLES' ||
  fail "man -l of the installed page shows no EXAMPLES"
echo "man -l /usr/share/man/man1/pictrove-cli.1.gz: ok"
# The desktop program on the offscreen platform: it either answers --version and ends, or
# starts and keeps running until timeout stops it.
status=0
QT_QPA_PLATFORM=offscreen timeout 5 /usr/bin/pictrove --version >"$build/gui.log" 2>&1 || status=$?
case $status in
  0) echo "pictrove --version: $(head -n 1 "$build/gui.log")" ;;
  124) echo "pictrove: started and ran until stopped" ;;
  *) cat "$build/gui.log"; fail "pictrove ended with status $status" ;;
esac
for file in /usr/share/applications/pictrove.desktop /usr/share/icons/hicolor/256x256/apps/pictrove.png \
  /usr/share/mime/packages/pictrove.xml /usr/share/thumbnailers/pictrove.thumbnailer; do
  [ -f "$file" ] || fail "not installed: $file"
done
# The library for other programs: the shared library, its header, pkg-config and CMake
# files, and the Python package where Debian's own Python finds it.
dpkg -L pictrove >"$build/files.txt"
for pattern in '/libpictrove\.so\.0$' '/include/pictrove/pictrove\.h$' '/pkgconfig/pictrove\.pc$' \
  '/cmake/Pictrove/PictroveConfig\.cmake$' '/python3/dist-packages/pictrove/__init__\.py$'; do
  grep -q "$pattern" "$build/files.txt" || fail "not installed: $pattern"
done
/usr/bin/python3 -c 'import pictrove; print("python3 -c import pictrove:", pictrove.version())' ||
  fail "/usr/bin/python3 cannot import pictrove"
/usr/bin/python3 -c 'import pictrove, sys; f = pictrove.open(sys.argv[1]); assert f.groups[0].ico_bytes()' \
  /usr/lib/python3/dist-packages/distlib/w32.exe || fail "the installed Python package cannot read w32.exe"
# The library finds the container reader module installed with it, whoever loads it.
zip -q -j "$build/w32.zip" /usr/lib/python3/dist-packages/distlib/w32.exe
env -u PICTROVE_CONTAINER_MODULE /usr/bin/python3 -c 'import pictrove, sys
f = pictrove.open(sys.argv[1], archives=True)
assert f.groups and all(g.source.endswith("!/w32.exe") for g in f.groups), f.warnings' "$build/w32.zip" ||
  fail "the installed Python package cannot read a zip's members"
pkg-config --modversion pictrove || fail "pkg-config does not find pictrove"
echo "check_deb: ok"
