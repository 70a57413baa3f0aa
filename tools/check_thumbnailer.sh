#!/usr/bin/env bash
# The thumbnailer as a file manager runs it: installs a build into a scratch prefix, starts a
# private session bus whose environment finds that prefix, asks Debian's tumbler for the
# thumbnails of a real Windows program (.exe) and of a library (.dll), and finds the PNGs in
# the thumbnail cache. Not part of ./test: it needs a D-Bus session and takes a few seconds.
# Usage: tools/check_thumbnailer.sh [BUILD_DIR]   (default: build/release, already built)
set -euo pipefail
root=$(dirname "$(dirname "$(realpath "${BASH_SOURCE[0]}")")")
fail() {
  echo "check_thumbnailer: $*" >&2
  exit 1
}

# Inside the session bus: queue each file, then wait for its thumbnail.
if [ "${1:-}" = --inside-session ]; then
  shift
  for file in "$@"; do
    uri="file://$file"
    type=$(gio info --attributes=standard::content-type "$file" | sed -n 's/^ *standard::content-type: //p')
    echo "-- $uri ($type)"
    gdbus call --session --dest org.freedesktop.thumbnails.Thumbnailer1 \
      --object-path /org/freedesktop/thumbnails/Thumbnailer1 \
      --method org.freedesktop.thumbnails.Thumbnailer1.Queue "['$uri']" "['$type']" normal default 0 >/dev/null ||
      fail "tumbler did not take $uri"
    thumbnail=$XDG_CACHE_HOME/thumbnails/normal/$(printf %s "$uri" | md5sum | cut -d' ' -f1).png
    for _ in $(seq 1 150); do
      [ -s "$thumbnail" ] && break
      sleep 0.2
    done
    [ -s "$thumbnail" ] || fail "no thumbnail of $uri in ${XDG_CACHE_HOME}/thumbnails/normal/"
    got=$(identify -format '%w %h %[channels]' "$thumbnail") || fail "ImageMagick cannot read $thumbnail"
    echo "   ${thumbnail#"$XDG_CACHE_HOME"/}: $got"
    [[ $got == "48 48 srgba"* ]] || fail "the thumbnail of $uri reads as '$got'"
    # Ours, and no other thumbnailer's: the same pixels as our program writes itself.
    pictrove-thumbnailer -s 128 "$uri" "$XDG_CACHE_HOME/ours.png"
    differ=$(compare -metric AE "$thumbnail" "$XDG_CACHE_HOME/ours.png" null: 2>&1) || true
    [ "$differ" = 0 ] || fail "the cached thumbnail of $uri is not ours ($differ pixels differ)"
  done
  exit 0
fi

build=${1:-$root/build/release}
launcher=/usr/lib/python3/dist-packages/distlib/w32.exe
[ -f "$launcher" ] || fail "python3-distlib is not installed (tools/deps.sh installs it)"
[ -x /usr/lib/x86_64-linux-gnu/tumbler-1/tumblerd ] || fail "tumbler is not installed"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
mkdir "$scratch/files"
cp "$launcher" "$scratch/files/program.exe"
cp "$launcher" "$scratch/files/library.dll"

# tumblerd takes the bus daemon's environment, so all of it is set before the bus starts.
export PATH="$scratch/prefix/bin:$PATH"
export XDG_DATA_DIRS="$scratch/prefix/share:/usr/local/share:/usr/share"
export XDG_DATA_HOME="$scratch/data"
export XDG_CONFIG_HOME="$scratch/config"
export XDG_CACHE_HOME="$scratch/cache"
# Our MIME package gives .dll files the portable-executable type.
update-mime-database "$scratch/prefix/share/mime"
timeout 60 dbus-run-session -- bash "${BASH_SOURCE[0]}" --inside-session \
  "$scratch/files/program.exe" "$scratch/files/library.dll"
echo "check_thumbnailer: ok"
