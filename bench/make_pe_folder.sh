#!/bin/sh
# Fills the folder $1 with 32-bit Windows programs and DLLs that hold icons: the launchers of
# python3-distlib when they are installed, and DLLs built with windres from the icon files in
# $2, each DLL holding every icon file three times, under groups of their own.
set -eu
out=$1
icons=$2
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for exe in /usr/lib/python3/dist-packages/distlib/t32.exe /usr/lib/python3/dist-packages/distlib/w32.exe; do
  [ -f "$exe" ] && cp "$exe" "$out/"
done
n=0
: > "$work/icons.rc"
for round in 1 2 3; do
  for ico in python.ico hopper.ico black_and_white.ico hopper_unexpected.ico; do
    n=$((n + 1))
    cp "$icons/$ico" "$work/$ico"
    echo "$n ICON \"$ico\"" >> "$work/icons.rc"
  done
done
(cd "$work" && i686-w64-mingw32-windres icons.rc -O coff -o icons.o)
echo 'int __stdcall DllMain(void* h, unsigned r, void* p) { (void)h; (void)r; (void)p; return 1; }' > "$work/main.c"
for i in $(seq 1 19); do
  i686-w64-mingw32-gcc -shared -nostdlib -e _DllMain@12 -o "$out/icons$i.dll" "$work/main.c" "$work/icons.o"
done
