#!/bin/sh
# Fills the folder $1 with 32-bit Windows programs and DLLs that hold icons: the launchers of
# python3-distlib when they are installed, and DLLs built with windres and ld from the icon
# files in $2, each DLL holding every icon file $3 times (3 when not given), under groups of
# their own. With a fourth argument "png", the DLLs also hold two icon files with
# PNG-compressed images (pillow.ico at 256 pixels, hopper_draw.ico at 16).
set -eu
out=$1
icons=$2
rounds=${3:-3}
files="python.ico hopper.ico black_and_white.ico hopper_unexpected.ico"
[ "${4:-}" = png ] && files="$files pillow.ico hopper_draw.ico"
mkdir -p "$out"
out=$(realpath "$out")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for exe in /usr/lib/python3/dist-packages/distlib/t32.exe /usr/lib/python3/dist-packages/distlib/w32.exe; do
  [ -f "$exe" ] && cp "$exe" "$out/"
done
n=0
: > "$work/icons.rc"
for ico in $files; do
  cp "$icons/$ico" "$work/$ico"
done
round=0
while [ "$round" -lt "$rounds" ]; do
  round=$((round + 1))
  for ico in $files; do
    n=$((n + 1))
    echo "$n ICON \"$ico\"" >> "$work/icons.rc"
  done
done
(cd "$work" && i686-w64-mingw32-windres --preprocessor=cpp --preprocessor-arg=-DRC_INVOKED -F pe-i386 \
  icons.rc -O coff -o icons.o)
# A resource-only DLL: no code, entry point 0.
for i in $(seq 1 19); do
  i686-w64-mingw32-ld --dll -m i386pe -e 0 -o "$out/icons$i.dll" "$work/icons.o"
done
