#!/usr/bin/env bash
# Starts the desktop program on a virtual display under openbox and takes screenshots of its
# error box into OUT (default: BUILD_DIR/screenshots): a DLL save past the file-size limit into
# a long path (error_box_write.png), and a PNG-compressed icon met by the structure analysis
# without the option that reads it (error_box_png_icon.png).
# Usage: tools/screenshot_error_box.sh [BUILD_DIR] [OUT]
set -euo pipefail
# The arguments mean what they say in the caller's folder.
build=$(realpath -m "${1:-$(dirname "$0")/../build/release}")
out=$(realpath -m "${2:-$build/screenshots}")
cd "$(dirname "$0")/.."
source tools/deps.sh
pictrove_install_deps xvfb xauth xdotool imagemagick openbox
program=$build/src/app/pictrove
cmake --build "$build" --target pictrove pictrove_fixtures
mkdir -p "$out"

xvfb-run -a -s "-screen 0 1024x768x24" bash -s "$program" "$out" "$build/tests/fixtures" <<'SCRIPT'
set -euo pipefail
program=$1 out=$2 fixtures=$3
openbox >/dev/null 2>&1 &
sleep 1
scratch=$(mktemp -d)
source tools/start_window.sh

# A save past `ulimit -f 1` (1 KiB) into a long path: the error, not a killed program.
folder=$scratch/exported-icons/from-the-sample-programs/collected-in-december/for-the-new-toolbar
mkdir -p "$folder"
start_pictrove bash -c 'ulimit -f 1; exec "$0" "$@"' "$program" samples/gem.ICO samples/arrow.CUR samples/sample.dll
# ｱｲｺﾝ(I) → DLL形式で保存(L) (Icon → Save as DLL in English, the same keys), to the focused
# window; the file dialog takes the typed name.
xdotool key alt+i
sleep 0.5
xdotool key l
sleep 1.5
xdotool type --delay 5 "$folder/icons.DLL"
xdotool key Return
sleep 1.5
import -window root "$out/error_box_write.png"
ls -A "$folder"  # nothing: no temporary file, no half-written DLL
kill $pid; wait $pid 2>/dev/null || true

# The structure analysis meets a PNG-compressed icon with the option off.
mkdir -p "$scratch/config/Zevrant"
printf '[Option]\nBmpHdrSearch=0\nDLL32Analize=1\nModernImages=0\n' >"$scratch/config/Zevrant/Pictrove.conf"
start_pictrove bash -c 'export XDG_CONFIG_HOME=$1; shift; exec "$@"' _ "$scratch/config" "$program" "$fixtures/modern.dll"
sleep 1
import -window root "$out/error_box_png_icon.png"
rm -rf "$scratch"
echo "screenshots in $out"
SCRIPT
