#!/usr/bin/env bash
# The desktop program under a real window manager (openbox on a virtual display), checked from
# outside as a user meets it:
#   - every window's shown title (_NET_WM_NAME) is exactly its caption;
#   - the folder browser opens centred on the screen and the progress dialog centred over the
#     main window, by the frames openbox really draws, on the first showing and the next;
#   - the progress dialog minimised by the window manager (itself, or with its owner) comes
#     back at once with the main window, raised and kept on top; a close still cancels.
# Screenshots of each window go to OUT. Run by hand, not by ./test: it waits on a real window
# manager's timing.
#   tools/check_window_manager.sh [BUILD_DIR [OUT_DIR]]
set -euo pipefail
build=$(realpath -m "${1:-$(dirname "$0")/../build/release}")
out=$(realpath -m "${2:-$build/screenshots/window-manager}")
cd "$(dirname "$0")/.."
source tools/deps.sh
pictrove_install_deps xvfb xauth xdotool openbox x11-utils imagemagick
cmake --build "$build" --target pictrove
mkdir -p "$out"

xvfb-run -a -s "-screen 0 1024x768x24" bash -s "$build/src/app/pictrove" "$out" <<'SCRIPT'
set -euo pipefail
program=$1 out=$2
scratch=$(mktemp -d)
export XDG_CONFIG_HOME=$scratch/config
trap 'kill $pid $wm 2>/dev/null || true; rm -rf "$scratch"' EXIT
pid= failures=0

fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

# Polls a command for up to twenty seconds.
wait_for() {
  local _
  for _ in $(seq 200); do "$@" && return 0; sleep 0.1; done
  return 1
}

clients() { xprop -root _NET_CLIENT_LIST | sed -n 's/.*# //p' | tr -d ','; }
title() { xprop -id "$1" _NET_WM_NAME 2>/dev/null | sed -n 's/^_NET_WM_NAME(UTF8_STRING) = "\(.*\)"$/\1/p'; }
# The managed window whose shown title is exactly $1.
client() {
  local id
  for id in $(clients); do [ "$(title "$id")" = "$1" ] && { echo "$id"; return 0; }; done
  return 1
}
shown() { client "$1" >/dev/null; }
gone() { ! client "$1" >/dev/null; }
# A window's frame as openbox draws it: left top width height.
frame() {
  local l r t b x y w h
  read -r l r t b <<<"$(xprop -id "$1" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')"
  eval "$(xwininfo -id "$1" | awk '/Absolute upper-left X/{print "x="$4} /Absolute upper-left Y/{print "y="$4}
                                  /Width:/{print "w="$2} /Height:/{print "h="$2}')"
  echo "$((x - l)) $((y - t)) $((w + l + r)) $((h + t + b))"
}
state() { xprop -id "$1" WM_STATE 2>/dev/null | sed -n 's/.*window state: //p'; }
above() { xprop -id "$1" _NET_WM_STATE 2>/dev/null | grep -q _NET_WM_STATE_ABOVE; }
# True when $1 is stacked above $2.
stacked_above() {
  local order
  order=$(xprop -root _NET_CLIENT_LIST_STACKING | sed -n 's/.*# //p' | tr -d ',' | tr ' ' '\n' | grep -n .)
  local first second
  first=$(grep -i "$(printf '%#x' "$1")\$" <<<"$order" | cut -d: -f1)
  second=$(grep -i "$(printf '%#x' "$2")\$" <<<"$order" | cut -d: -f1)
  [ -n "$first" ] && [ -n "$second" ] && [ "$first" -gt "$second" ]
}
# Every managed window's title is one of the captions given.
check_titles() {
  local id t
  for id in $(clients); do
    t=$(title "$id")
    case " $* " in *"|$t|"*) ;; *) fail "a window shows the title \"$t\"" ;; esac
  done
}
captions="|Pictrove Pro| |設定| |ﾊﾞｰｼﾞｮﾝ情報| |一括抽出するディレクトリの選択| |ただいま処理中です|"

check_centred() {  # WHAT WINDOW AREA_LEFT AREA_TOP AREA_WIDTH AREA_HEIGHT
  local what=$1 x y w h
  read -r x y w h <<<"$(frame "$2")"
  local want_x=$(($3 + ($5 - w) / 2)) want_y=$(($4 + ($6 - h) / 2))
  if [ "$x $y" = "$want_x $want_y" ]; then pass "$what centred at $x,$y"
  else fail "$what at $x,$y, centred would be $want_x,$want_y"; fi
}

# A folder that takes a minute or so to read: one 64 MiB file under 1,000 names. Both
# extractions are cancelled long before their end.
big=$scratch/big
mkdir -p "$big"
head -c 64M /dev/zero >"$big/0.bin"
for i in $(seq 1000); do ln "$big/0.bin" "$big/$i.bin"; done

openbox --sm-disable & wm=$!
wait_for xprop -root _NET_SUPPORTING_WM_CHECK >/dev/null
# Started in the big folder, which the folder browser then offers first.
(cd "$big" && exec "$program") & pid=$!
wait_for shown 'Pictrove Pro' || { echo "the main window did not appear" >&2; exit 1; }
main=$(client 'Pictrove Pro')
pass "main window titled \"Pictrove Pro\""
sleep 1

menu() {  # MENU_KEY ITEM_KEY
  xdotool windowactivate --sync "$main"
  xdotool key "alt+$1"; sleep 0.4; xdotool key "$2"
}

menu o s
if wait_for shown '設定'; then pass "settings dialog titled \"設定\""; else fail "no window titled \"設定\""; fi
check_titles "$captions"
import -window root "$out/settings.png"
xdotool key Escape; wait_for gone '設定' || fail "the settings dialog did not close"

menu h a
if wait_for shown 'ﾊﾞｰｼﾞｮﾝ情報'; then pass "about box titled \"ﾊﾞｰｼﾞｮﾝ情報\""; else fail "no window titled \"ﾊﾞｰｼﾞｮﾝ情報\""; fi
xdotool key Escape; wait_for gone 'ﾊﾞｰｼﾞｮﾝ情報' || fail "the about box did not close"

read -r screen_w screen_h <<<"$(xwininfo -root | awk '/Width:/{w=$2} /Height:/{h=$2} END{print w, h}')"

# The folder browser, then the progress dialog of the folder it returns.
extract_folder() {  # ROUND
  menu f d
  wait_for shown '一括抽出するディレクトリの選択' || { fail "no folder browser"; return 1; }
  sleep 0.5
  check_centred "folder browser ($1)" "$(client '一括抽出するディレクトリの選択')" 0 0 "$screen_w" "$screen_h"
  [ "$1" = first ] && import -window root "$out/folder-browser.png"
  xdotool key Return
  wait_for shown 'ただいま処理中です' || { fail "no progress dialog"; return 1; }
  sleep 0.5
  read -r mx my mw mh <<<"$(frame "$main")"
  check_centred "progress dialog ($1)" "$(client 'ただいま処理中です')" "$mx" "$my" "$mw" "$mh"
}

restored() { [ "$(state "$dialog")" = Normal ] && [ "$(state "$main")" = Normal ] && above "$dialog" && stacked_above "$dialog" "$main"; }

extract_folder first
dialog=$(client 'ただいま処理中です')
check_titles "$captions"
import -window root "$out/progress.png"

for who in dialog main; do
  if [ "$who" = dialog ]; then xdotool windowminimize "$dialog"; else xdotool windowminimize "$main"; fi
  sleep 0.5
  if wait_for restored; then pass "minimising the $who: both windows shown, the dialog on top"
  else fail "minimising the $who: dialog $(state "$dialog"), main $(state "$main")"; fi
done
import -window root "$out/progress-after-minimise.png"

# The window manager's close (Alt+F4 in openbox) cancels the extraction.
xdotool windowactivate --sync "$dialog"
xdotool key alt+F4
if wait_for gone 'ただいま処理中です'; then pass "closing the progress dialog cancels"; else fail "the progress dialog stayed after a close"; fi
shown 'Pictrove Pro' || fail "the main window went with the dialog"

# The second showing, with frames the window manager has told before; Escape cancels.
extract_folder second
xdotool key Escape
wait_for gone 'ただいま処理中です' || fail "Escape did not cancel"

xdotool windowactivate --sync "$main"
xdotool key alt+F4
wait_for bash -c "! kill -0 $pid 2>/dev/null" || fail "the program did not end"
echo "screenshots in $out"
[ "$failures" -eq 0 ] || { echo "$failures failed" >&2; exit 1; }
echo "every check passed"
SCRIPT
