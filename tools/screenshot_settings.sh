#!/bin/bash
# Screenshots of the settings dialog on each page and of the colour grid in every ordering,
# taken on a virtual X display: settings-0.png, settings-1.png, settings-2.png, grids.png.
#   tools/screenshot_settings.sh [BUILD_DIR [OUT_DIR]]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
out=${2:-$build/screenshots}
mkdir -p "$out"
cmake --build "$build" --target pictrove-show-settings >/dev/null
tool=$build/tools/pictrove-show-settings

shoot() {  # WHAT FILE
  xvfb-run -a -s "-screen 0 640x480x24" bash -c '
    "$0" "$1" & pid=$!
    sleep 2
    import -window root "$2"
    kill "$pid"' "$tool" "$1" "$2"
}

for page in 0 1 2; do shoot "$page" "$out/settings-$page.png"; done
shoot grid "$out/grids.png"
echo "screenshots in $out"
