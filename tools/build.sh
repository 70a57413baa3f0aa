# Configures and builds in a build folder, for ./run, ./test and tools/check_deb.sh (sourced).
# Configuring prints one line, and its whole output only when it fails; ninja shows each step
# of the build and the errors of a failed one.

# The repository: the folder above this file's.
pictrove_root=$(dirname "$(dirname "$(realpath "${BASH_SOURCE[0]}")")")

# pictrove_configure BUILD_DIR [CMAKE_ARGS...]
pictrove_configure() {
  local dir=$1
  shift
  mkdir -p "$dir" || return
  echo "-- configuring ${dir#"$pictrove_root"/}"
  if ! cmake -S "$pictrove_root" -B "$dir" -G Ninja "$@" >"$dir/configure.log" 2>&1; then
    cat "$dir/configure.log"
    echo "configuring ${dir#"$pictrove_root"/} failed" >&2
    return 1
  fi
}

# pictrove_build BUILD_DIR [TARGETS...]
pictrove_build() {
  local dir=$1
  shift
  local targets=()
  [ $# -gt 0 ] && targets=(--target "$@")
  if ! cmake --build "$dir" -j "$(nproc)" "${targets[@]}"; then
    echo "building ${dir#"$pictrove_root"/} failed" >&2
    return 1
  fi
}
