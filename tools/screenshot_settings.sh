#!/bin/bash
# Screenshots of the settings dialog on each page and of the colour grid in every ordering,
# taken on a virtual X display: settings-0.png, settings-1.png, settings-2.png, grids.png,
# and the background page with transparent PNG and GIF saves on, settings-1-transparent.png;
# then the dialog as the program itself shows it from its Option menu, over the main window,
# on each page: program-settings-0.png .. program-settings-2.png.
#   tools/screenshot_settings.sh [BUILD_DIR [OUT_DIR]]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/tools/deps.sh"
pictrove_install_deps xvfb xauth xdotool openbox imagemagick
build=${1:-$root/build/release}
out=${2:-$build/screenshots}
mkdir -p "$out"
cmake --build "$build" --target pictrove-show-settings pictrove
tool=$build/tools/pictrove-show-settings
program=$build/src/app/pictrove

shoot() {  # FILE WHAT...
  xvfb-run -a -s "-screen 0 640x480x24" bash -c '
    openbox >/dev/null 2>&1 & wm=$!
    sleep 0.5
    "$0" "${@:2}" & pid=$!
    sleep 2
    import -window root "$1"
    kill "$pid" "$wm"' "$tool" "$@"
}

for page in 0 1 2; do shoot "$out/settings-$page.png" "$page"; done
shoot "$out/settings-1-transparent.png" 1 transparent
shoot "$out/grids.png" grid

# The program: ｵﾌﾟｼｮﾝ(O) → 設定(S) (in English Options → Settings, the same keys), then Ctrl+Tab
# to each following page.
xvfb-run -a -s "-screen 0 800x600x24" bash -s "$program" "$out" "$root" <<'SCRIPT'
set -euo pipefail
program=$1 out=$2 root=$3
source "$root/tools/start_window.sh"
start_pictrove "$program" "$root/samples/gem.ICO" "$root/samples/arrow.CUR"
xdotool key --window "$window" alt+o
sleep 0.3
xdotool key --window "$window" s
sleep 0.8
dialog=$(xdotool search --name '^(設定|Settings)$' 2>/dev/null | head -1)
[ -n "$dialog" ] || { echo "the settings dialog did not appear" >&2; exit 1; }
for page in 0 1 2; do
  [ "$page" = 0 ] || { xdotool key --window "$dialog" ctrl+Tab; sleep 0.6; }
  import -window root "$out/program-settings-$page.png"
done
SCRIPT
echo "screenshots in $out"
