#!/usr/bin/env bash
# Starts the desktop program on a virtual display with the samples and a folder loaded, and
# takes a screenshot of each view style (large icons, small icons, list, details) into OUT
# (default: BUILD_DIR/screenshots), the details sorted by a column, then of a row's picture at its real size (Space on a large
# icon, the mouse resting on a row of the details), then of the about box.
# Usage: tools/screenshot_views.sh [BUILD_DIR] [OUT]
set -euo pipefail
# The arguments mean what they say in the caller's folder.
build=$(realpath -m "${1:-$(dirname "$0")/../build/release}")
out=$(realpath -m "${2:-$build/screenshots}")
cd "$(dirname "$0")/.."
source tools/deps.sh
pictrove_install_deps xvfb xauth xdotool openbox imagemagick
program=$build/src/app/pictrove
cmake --build "$build" --target pictrove
mkdir -p "$out"
folder=$build/tests/fixtures
[ -d "$folder" ] || folder=samples

xvfb-run -a -s "-screen 0 1024x768x24" bash -s "$program" "$out" "$folder" <<'SCRIPT'
set -euo pipefail
program=$1 out=$2 folder=$3
source tools/start_window.sh
start_pictrove "$program" "$folder" samples/gem.ICO samples/arrow.CUR samples/sample.dll
# The View menu by its mnemonics: 大きいｱｲｺﾝ(G), 小さいｱｲｺﾝ(M), 一覧(L), 詳細(D) (the English
# captions have the same letters).
for view in g:large m:small l:list d:details; do
  xdotool key --window "$window" alt+v
  sleep 0.3
  xdotool key --window "$window" "${view%%:*}"
  sleep 0.6
  import -window root "$out/view_${view##*:}.png"
done
# The details sorted by colours (a click on the third column's header), with its sort arrow.
xdotool mousemove --window "$window" 206 68 click 1
sleep 0.6
import -window root "$out/view_details_sorted.png"
# A row's picture at its real size: Space on the last large icon; then the mouse resting on
# the third row of the details.
xdotool key --window "$window" alt+v
sleep 0.3
xdotool key --window "$window" g
sleep 0.6
xdotool key --window "$window" End space
sleep 0.6
import -window root "$out/preview_space.png"
xdotool key --window "$window" Escape
xdotool key --window "$window" alt+v
sleep 0.3
xdotool key --window "$window" d
sleep 0.6
xdotool mousemove --window "$window" 60 120
sleep 0.3
xdotool mousemove --window "$window" 62 122
sleep 1.5
import -window root "$out/preview_hover.png"
xdotool mousemove --window "$window" 300 5
sleep 0.3
# The about box, from the Help menu: ﾍﾙﾌﾟ(H) → ﾊﾞｰｼﾞｮﾝ情報(A) (Help → About in English).
xdotool key --window "$window" alt+h
sleep 0.3
xdotool key --window "$window" a
sleep 0.6
import -window root "$out/about.png"
echo "screenshots in $out"
SCRIPT
