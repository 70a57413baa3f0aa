#!/usr/bin/env bash
# Checks our resource DLLs with a real Windows client: dll_groups_client.c, built with
# mingw-w64 and run under Wine, loads each DLL as a data file and makes the icon or cursor of
# every RT_GROUP_ICON / RT_GROUP_CURSOR. Each group must yield its image with the size and hot
# spot the DLL holds, as icoutils' wrestool extracts them. The DLLs (1 icon; 9 icons, past
# 24 KiB; 300 icons and 2 cursors; 1 cursor) are saved by pictrove-cli from icons drawn here.
#
# Installs what it needs (Wine with its 32-bit part, which adds the i386 architecture, and the
# mingw-w64 C compiler), so it is run by hand, not by ./test.
#
# Usage: tools/check_dll_with_wine.sh [PICTROVE-CLI]   (default: build/release/src/pictrove-cli)
# Exit status: 0 when every DLL matches, 1 on a mismatch, 2 when the setup fails.
# KEEP_WORK=1 keeps the working folder; a WINEPREFIX set by the caller is used as it is.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(dirname "$here")
cli=${1:-$repo/build/release/src/pictrove-cli}
if [ ! -x "$cli" ]; then
  echo "no pictrove-cli at $cli: build the pictrove-cli target first" >&2
  exit 2
fi
cli=$(realpath "$cli")

setup_failed() {
  echo "setup failed: $*" >&2
  exit 2
}

# --- What the check needs --------------------------------------------------------------
started=$SECONDS
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  [ "$(id -u)" -eq 0 ] || setup_failed "the i386 architecture is missing (run as root to add it)"
  dpkg --add-architecture i386
fi
# shellcheck source=deps.sh
source "$here/deps.sh"
pictrove_install_deps wine wine32:i386 gcc-mingw-w64-i686 || setup_failed "packages missing"
echo "packages ready in $((SECONDS - started)) s"

work=$(mktemp -d)
if [ "${KEEP_WORK:-0}" = 1 ]; then
  echo "working folder: $work"
else
  trap 'rm -rf "$work"' EXIT
fi
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
if [ -z "${WINEPREFIX:-}" ]; then
  export WINEPREFIX=$work/prefix WINEARCH=win32
fi

i686-w64-mingw32-gcc -std=c11 -O2 -Wall -Wextra -Werror -o "$work/client.exe" \
  "$here/dll_groups_client.c" -luser32 -lgdi32 || setup_failed "the client does not build"

# --- Icons and cursors to save ---------------------------------------------------------
# Icon files of three images each (48 x 48 at 24 bits, 32 x 32 at 4 bits, 16 x 16 at 8 bits:
# 9464 bytes together) and two cursor files with hot spots that the DLL does not keep.
cd "$work"
for seed in 1 2 3 4; do
  convert -seed "$seed" -size 48x48 plasma: "p48_$seed.png"
  convert -seed "$seed" -size 32x32 plasma: -colors 16 "p32_$seed.png"
  convert -seed "$seed" -size 16x16 plasma: -colors 200 "p16_$seed.png"
  icotool -c -o "set$seed.ico" "p48_$seed.png" "p32_$seed.png" "p16_$seed.png"
done
icotool -c --cursor --hotspot-x=5 --hotspot-y=7 -o arrow32.cur p32_1.png
convert -size 16x16 xc:white -fill black -draw "rectangle 3,2 9,12" -type bilevel p16_mono.png
icotool -c --cursor --hotspot-x=3 --hotspot-y=2 -o arrow16.cur p16_mono.png
mkdir many
for i in $(seq 1 100); do cp "set$((i % 4 + 1)).ico" "many/f$(printf %03d "$i").ico"; done

save() {  # OUT ARGS...: a DLL of the rows the arguments give
  local out=$1
  shift
  "$cli" save --format=dll --output="$out" "$@" >/dev/null || setup_failed "pictrove-cli cannot save $out"
}
save one.dll --select=1 set1.ico
save nine.dll set1.ico set2.ico set3.ico
save many.dll many arrow32.cur arrow16.cur
save cursor.dll arrow32.cur

# --- What the DLL holds, by wrestool ---------------------------------------------------
u8() { od -An -tu1 -j"$2" -N1 "$1" | tr -d ' '; }
u16() { od -An -tu2 -j"$2" -N2 "$1" | tr -d ' '; }
i32() { od -An -td4 -j"$2" -N4 "$1" | tr -d ' '; }

# One line per group, in the client's form: the image's size from its info header; a cursor's
# hot spot from the two values before it, an icon's in its centre (where Windows puts it).
expected_groups() {  # DLL
  local dll=$1 dir=$work/raw-$1 group kind type name image id offset width height x y listed
  mkdir "$dir"
  wrestool -x --raw -o "$dir/" "$dll"
  for group in "$dir/${dll}_12_"*_0.* "$dir/${dll}_14_"*_0.*; do
    [ -e "$group" ] || continue
    type=${group#"$dir/${dll}_"}
    type=${type%%_*}
    name=${group#"$dir/${dll}_${type}_"}
    name=${name%%_*}
    id=$(u16 "$group" 18)
    if [ "$type" = 12 ]; then
      kind=cursor image=$dir/${dll}_1_${id}_0 offset=4 listed=$(u16 "$group" 6)
    else
      kind=icon image=$dir/${dll}_3_${id}_0 offset=0 listed=$(u8 "$group" 6)
    fi
    if [ ! -e "$image" ]; then
      echo "$kind $name names a missing image $id"
      continue
    fi
    width=$(i32 "$image" $((offset + 4)))
    height=$(($(i32 "$image" $((offset + 8))) / 2))
    if [ "$kind" = cursor ]; then
      x=$(u16 "$image" 0) y=$(u16 "$image" 2)
    else
      x=$((width / 2)) y=$((height / 2))
    fi
    if [ "$listed" != "$width" ]; then
      echo "$kind $name group width $listed, image width $width"
    else
      echo "$kind $name ${width}x$height hotspot $x,$y"
    fi
  done
}

# --- The check --------------------------------------------------------------------------
failed=0
check() {  # DLL GROUPS: the client must make every one of the DLL's GROUPS groups
  local dll=$1 groups=$2 expected actual
  expected=$(expected_groups "$dll" | sort -k1,1 -k2,2n)
  actual=$(wine client.exe "$dll" 2>/dev/null | tr -d '\r' | grep -E '^(cursor|icon|enumerate|load) ' |
           sort -k1,1 -k2,2n || true)
  local listed made
  listed=$(printf '%s\n' "$expected" | grep -c ' hotspot ' || true)
  made=$(printf '%s\n' "$actual" | grep -c ' hotspot ' || true)
  printf '%-11s %8d bytes: %3d groups held, %3d made by Windows' "$dll" "$(stat -c %s "$dll")" "$listed" "$made"
  if [ "$listed" = "$groups" ] && [ "$expected" = "$actual" ]; then
    echo ", sizes and hot spots match"
    return
  fi
  echo ": MISMATCH"
  [ "$listed" = "$groups" ] || echo "  expected $groups groups in the DLL"
  diff <(printf '%s\n' "$expected") <(printf '%s\n' "$actual") | head -n 12 | sed 's/^/  /' || true
  failed=1
}
check one.dll 1
check nine.dll 9
check many.dll 302
check cursor.dll 1
exit "$failed"
