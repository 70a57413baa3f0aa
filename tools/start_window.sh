# Sourced by the screenshot scripts inside xvfb-run: starts the desktop program with a scratch
# settings folder (the user's own settings are never read or written), waits for its window
# and gives it the focus. Sets $pid and $window; the program is stopped when the shell exits.
#   start_pictrove PROGRAM [PATH...]
start_pictrove() {
  export XDG_CONFIG_HOME
  XDG_CONFIG_HOME=$(mktemp -d)
  "$@" &
  pid=$!
  trap 'kill $pid 2>/dev/null || true; rm -rf "$XDG_CONFIG_HOME"' EXIT
  window=
  for _ in $(seq 50); do
    window=$(xdotool search --name '^Pictrove Pro$' 2>/dev/null | head -1) && [ -n "$window" ] && break
    sleep 0.2
  done
  [ -n "$window" ] || { echo "the window did not appear" >&2; exit 1; }
  sleep 1.5
  xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
}
