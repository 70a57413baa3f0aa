#!/usr/bin/env bash
# make_fixtures.sh SRC OUT: draws the fixture images, packs them into .ico/.cur files, and
# builds one 32-bit resource DLL per SRC/*.rc (plus SRC/*.s code, when a script names one),
# and a 64-bit one of each SRC/*.rc that says "64-bit too" on its first line.
set -euo pipefail
src=$1
out=$2
mkdir -p "$out"
cd "$out"

# Pictures: distinct shapes so that images can be told apart by their bytes.
convert -size 32x32 xc:red -fill blue -draw "rectangle 4,4 20,20" png32:red32.png
convert -size 16x16 xc:green -fill yellow -draw "point 3,3" png32:green16.png
convert -size 48x48 xc:white -fill black -draw "circle 24,24 24,10" png32:circle48.png
convert -size 32x32 xc:none -fill "#80ff0080" -draw "rectangle 2,2 29,29" png32:alpha32.png
convert -size 256x256 xc:none -fill "#2060c0" -draw "circle 128,128 128,20" \
  -fill "#ffcc00c0" -draw "rectangle 40,40 120,120" png32:big256.png
convert -size 48x48 xc:"#30a030" -fill "#ff00ff80" -draw "circle 24,24 24,8" png32:png48.png

# Icon and cursor files.
icotool -c -b 4 -o three.ico red32.png green16.png circle48.png
icotool -c -b 4 -o red32_4bit.ico red32.png
icotool -c -b 8 -o green16_8bit.ico green16.png
icotool -c -b 32 -o alpha32.ico alpha32.png
icotool -c --cursor -X 3 -Y 5 -o arrow.cur red32.png
icotool -c --cursor -X 7 -Y 1 -o small.cur green16.png
# PNG data stored as it is (-r), next to bitmap images.
icotool -c -b 32 -o modern.ico green16.png red32.png -r png48.png -r big256.png
icotool -c --cursor -X 9 -Y 11 -o png48.cur -r png48.png
convert red32.png -type Palette -colors 16 bmp3:bitmap.bmp
# A tall image, 194 x 313, as raw RT_ICON data: 8-bit and 4-bit bitmaps (info header height
# 626), the image data of icon files after their 22-byte header and entry, and the PNG itself.
convert -size 194x313 xc:none +antialias -fill "#c04020" -draw "rectangle 10,10 183,150" \
  -fill "#2040c0" -draw "circle 97,230 97,170" -fill "#20a040" -draw "rectangle 0,300 193,312" png32:tall.png
icotool -c -b 8 -o tall8.ico tall.png
icotool -c -b 4 -o tall4.ico tall.png
tail -c +23 tall8.ico >tall8.bin
tail -c +23 tall4.ico >tall4.bin
# PNG images whose own depth is not what their entries claim: icotool -r stores 32 bits and 0
# colours for grey + alpha, palette and 1-bit grey PNG data, as real programs' groups do.
convert -size 64x64 xc:none -fill "#80808080" -draw "circle 32,32 32,4" -define png:color-type=4 png:grey_alpha64.png
convert -size 48x48 xc:red -fill blue -draw "circle 24,24 24,6" -type Palette -colors 6 -define png:color-type=3 png:palette48.png
convert -size 32x32 xc:white -fill black -draw "rectangle 4,4 20,20" -type bilevel -define png:bit-depth=1 \
  -define png:color-type=0 png:grey1bit32.png
icotool -c -o stored_entries.ico -r grey_alpha64.png -r palette48.png -r grey1bit32.png -r tall.png

for rc in "$src"/*.rc; do
  name=$(basename "$rc" .rc)
  i686-w64-mingw32-windres --preprocessor=cpp --preprocessor-arg=-DRC_INVOKED -F pe-i386 \
    -I "$out" "$rc" "$name.res.o"
  objects=("$name.res.o")
  if [ -f "$src/$name.s" ]; then
    i686-w64-mingw32-as --32 -o "$name.code.o" "$src/$name.s"
    objects+=("$name.code.o")
  fi
  i686-w64-mingw32-ld --dll -m i386pe -e 0 -o "$name.dll" "${objects[@]}"
  if head -n 1 "$rc" | grep -q "64-bit too"; then
    x86_64-w64-mingw32-windres --preprocessor=cpp --preprocessor-arg=-DRC_INVOKED -F pe-x86-64 \
      -I "$out" "$rc" "$name.res64.o"
    x86_64-w64-mingw32-ld --dll -m i386pep -e 0 -o "${name}64.dll" "$name.res64.o"
  fi
done
