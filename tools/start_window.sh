# Sourced by the screenshot scripts inside xvfb-run: starts openbox, so that windows are framed
# and placed as on a desktop, then the desktop program with a scratch settings folder (the
# user's own settings are never read or written), waits for its window and gives it the focus.
# Sets $pid and $window; the program and the window manager are stopped when the shell exits.
#   start_pictrove PROGRAM [PATH...]
start_pictrove() {
  export XDG_CONFIG_HOME
  XDG_CONFIG_HOME=$(mktemp -d)
  openbox >/dev/null 2>&1 &
  wm=$!
  sleep 0.5
  "$@" &
  pid=$!
  trap 'kill $pid $wm 2>/dev/null || true; rm -rf "$XDG_CONFIG_HOME"' EXIT
  window=
  for _ in $(seq 50); do
    window=$(xdotool search --onlyvisible --name '^Pictrove Pro$' 2>/dev/null | head -1) && [ -n "$window" ] && break
    sleep 0.2
  done
  [ -n "$window" ] || { echo "the window did not appear" >&2; exit 1; }
  sleep 1.5
  xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
}
