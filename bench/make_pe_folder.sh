#!/bin/sh
# Fills the folder $1 with 32-bit Windows programs and DLLs that hold icons: the launchers of
# python3-distlib when they are installed, and DLLs built with windres from the icon files in
# $2, each DLL holding every icon file three times, under groups of their own. With a third
# argument "png", the DLLs also hold two icon files with PNG-compressed images (pillow.ico at
# 256 pixels, hopper_draw.ico at 16).
set -eu
out=$1
icons=$2
files="python.ico hopper.ico black_and_white.ico hopper_unexpected.ico"
[ "${3:-}" = png ] && files="$files pillow.ico hopper_draw.ico"
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for exe in /usr/lib/python3/dist-packages/distlib/t32.exe /usr/lib/python3/dist-packages/distlib/w32.exe; do
  [ -f "$exe" ] && cp "$exe" "$out/"
done
n=0
: > "$work/icons.rc"
for round in 1 2 3; do
  for ico in $files; do
    n=$((n + 1))
    cp "$icons/$ico" "$work/$ico"
    echo "$n ICON \"$ico\"" >> "$work/icons.rc"
  done
done
(cd "$work" && i686-w64-mingw32-windres --preprocessor=cpp --preprocessor-arg=-DRC_INVOKED -F pe-i386 \
  icons.rc -O coff -o icons.o)
# A resource-only DLL: no code, entry point 0.
for i in $(seq 1 19); do
  i686-w64-mingw32-ld --dll -m i386pe -e 0 -o "$out/icons$i.dll" "$work/icons.o"
done
