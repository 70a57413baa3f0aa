#!/usr/bin/env bash
# Starts the desktop program on a virtual display with the samples and a folder loaded, and
# takes a screenshot of each view style (large icons, small icons, list, details) into OUT
# (default: BUILD_DIR/screenshots), then one of the about box. Usage: tools/screenshot_views.sh [BUILD_DIR] [OUT]
set -euo pipefail
# The arguments mean what they say in the caller's folder.
build=$(realpath -m "${1:-$(dirname "$0")/../build/release}")
out=$(realpath -m "${2:-$build/screenshots}")
cd "$(dirname "$0")/.."
source tools/deps.sh
pictrove_install_deps xvfb xauth xdotool imagemagick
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
# The View menu by its mnemonics: 大きいｱｲｺﾝ(G), 小さいｱｲｺﾝ(M), 一覧(L), 詳細(D).
for view in g:large m:small l:list d:details; do
  xdotool key --window "$window" alt+v
  sleep 0.3
  xdotool key --window "$window" "${view%%:*}"
  sleep 0.6
  import -window root "$out/view_${view##*:}.png"
done
# The about box, from the Help menu: ﾍﾙﾌﾟ(H) → ﾊﾞｰｼﾞｮﾝ情報(A).
xdotool key --window "$window" alt+h
sleep 0.3
xdotool key --window "$window" a
sleep 0.6
import -window root "$out/about.png"
echo "screenshots in $out"
SCRIPT
