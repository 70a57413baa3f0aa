#!/usr/bin/env bash
# Installs a build into a scratch prefix and checks what a user gets there: the command line
# runs, the man page reads, the desktop entry is valid, the thumbnailer and its entry are in
# place, the icons are the sizes they say.
# Usage: tools/check_install.sh BUILD_DIR PREFIX   (PREFIX is emptied first)
set -euo pipefail
build=$1
prefix=$2
fail() {
  echo "check_install: $*" >&2
  exit 1
}

rm -rf "$prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null

version=$("$prefix/bin/pictrove-cli" --version)
[[ $version =~ ^pictrove-cli\ [0-9]+\.[0-9]+ ]] || fail "pictrove-cli --version printed '$version'"
if grep -q '^PICTROVE_GUI:BOOL=ON' "$build/CMakeCache.txt"; then
  [ -x "$prefix/bin/pictrove" ] || fail "no bin/pictrove"
fi

thumbnailer=$prefix/bin/pictrove-thumbnailer
[ -x "$thumbnailer" ] || fail "no bin/pictrove-thumbnailer"
"$thumbnailer" --version | grep -q '^pictrove-thumbnailer ' || fail "pictrove-thumbnailer --version failed"
thumbnailer_entry=$prefix/share/thumbnailers/pictrove.thumbnailer
[ -f "$thumbnailer_entry" ] || fail "no share/thumbnailers/pictrove.thumbnailer"
grep -qx 'Exec=pictrove-thumbnailer -s %s %u %o' "$thumbnailer_entry" || fail "the thumbnailer entry runs something else"
launcher=/usr/lib/python3/dist-packages/distlib/w32.exe
if [ -f "$launcher" ]; then
  thumbnail=$prefix/thumbnail.png
  "$thumbnailer" -s 128 "file://$launcher" "$thumbnail" || fail "the thumbnailer failed on ${launcher}"
  got=$(identify -format '%w %h %[channels]' "$thumbnail") || fail "ImageMagick cannot read the thumbnail"
  [[ $got == "48 48 srgba"* ]] || fail "the thumbnail of w32.exe reads as '$got'"
fi

page=$prefix/share/man/man1/pictrove-cli.1.gz
[ -f "$page" ] || fail "no man page at ${page#"$prefix"/}"
text=$(MANWIDTH=80 man -l "$page" 2>&1) || fail "man -l failed: $text"
for heading in NAME DESCRIPTION EXAMPLES; do
  grep -q "^$heading" <<<"$text" || fail "the man page has no $heading"
done
grep -qE 'pictrove-cli +- +find the icons' <<<"$text" || fail "the man page has no name line"
grep -q 'pictrove-cli list' <<<"$text" || fail "the man page does not show the usage"
# The desktop program's own man page.
if grep -q '^PICTROVE_GUI:BOOL=ON' "$build/CMakeCache.txt"; then
  page=$prefix/share/man/man1/pictrove.1.gz
  [ -f "$page" ] || fail "no man page at ${page#"$prefix"/}"
  text=$(MANWIDTH=80 man -l "$page" 2>&1) || fail "man -l failed: $text"
  grep -qE '^ +pictrove +- +find +the +icons' <<<"$text" || fail "pictrove(1) has no name line"
  grep -q 'pictrove-cli(1)' <<<"$text" || fail "pictrove(1) does not point to pictrove-cli(1)"
  ! grep -q '@PROJECT_VERSION@' <<<"$text" || fail "pictrove(1) has no version"
fi

entry=$prefix/share/applications/pictrove.desktop
[ -f "$entry" ] || fail "no desktop entry"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$entry" || fail "desktop-file-validate refused the entry"
fi
grep -q '^Icon=pictrove$' "$entry" || fail "the desktop entry names another icon"
for key in Name Comment; do
  grep -q "^$key=" "$entry" && grep -q "^$key\[ja\]=" "$entry" || fail "the desktop entry lacks $key in English or Japanese"
done
# The AppStream metainfo, as software centres read it.
metainfo=$prefix/share/metainfo/org.zevrant.Pictrove.metainfo.xml
[ -f "$metainfo" ] || fail "no AppStream metainfo"
appstreamcli validate --no-net "$metainfo" >/dev/null || fail "appstreamcli refused the metainfo"
grep -q '<launchable type="desktop-id">pictrove.desktop</launchable>' "$metainfo" ||
  fail "the metainfo launches another desktop entry"
[ -f "$prefix/share/mime/packages/pictrove.xml" ] || fail "no MIME package"
[ -f "$prefix/share/doc/pictrove/help/index.html" ] || fail "no help page"
[ -f "$prefix/share/doc/pictrove/help/index.en.html" ] || fail "no English help page"
[ -s "$prefix/share/pictrove/translations/pictrove_en.qm" ] || fail "no English catalogue"

# The PNGs as ImageMagick decodes them, the icon file as icotool lists it.
for size in 16 22 24 32 48 64 128 256; do
  png=$prefix/share/icons/hicolor/${size}x${size}/apps/pictrove.png
  [ -f "$png" ] || fail "no ${size}x${size} icon"
  got=$(identify -format '%w %h %[channels]' "$png") || fail "ImageMagick cannot read ${png#"$prefix"/}"
  [[ $got == "$size $size srgba"* ]] || fail "${size}x${size} icon reads as '$got'"
done
ico=$prefix/share/pictrove/pictrove.ico
listing=$(icotool -l "$ico") || fail "icotool cannot read the .ico"
for size in 16 24 32 48 64; do
  grep -q -- "--icon .*--width=$size --height=$size --bit-depth=32" <<<"$listing" ||
    fail "the .ico has no 32-bit ${size}x${size} image: $listing"
done
echo "installed tree in $prefix: ok"
