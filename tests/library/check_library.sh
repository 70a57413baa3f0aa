#!/usr/bin/env bash
# libpictrove as another program gets it: installed into a scratch prefix, a C program built
# against the installed header with pkg-config and again with the CMake package, whose rows,
# groups, group files and container warnings must equal what pictrove-cli lists and saves (with
# and without --archives); only pictrove_ names exported; then the Python package's tests
# against the same install.
# Usage: check_library.sh BUILD_DIR SCRATCH FIXTURE_DIR
set -euo pipefail
build=$1
scratch=$2
fixtures=$3
here=$(dirname "$(realpath "${BASH_SOURCE[0]}")")
fail() {
  echo "check_library: $*" >&2
  exit 1
}

rm -rf "$scratch"
mkdir -p "$scratch"
prefix=$scratch/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
cli=$prefix/bin/pictrove-cli

library=$(find "$prefix" -name libpictrove.so.0 -print -quit)
[ -n "$library" ] || fail "no libpictrove.so.0 installed"
libdir=$(dirname "$library")
[ -L "$libdir/libpictrove.so" ] || fail "no libpictrove.so link for the linker"
[ -f "$prefix/include/pictrove/pictrove.h" ] || fail "no include/pictrove/pictrove.h"
[ -f "$libdir/pkgconfig/pictrove.pc" ] || fail "no pkgconfig/pictrove.pc"
[ -f "$libdir/cmake/Pictrove/PictroveConfig.cmake" ] || fail "no cmake/Pictrove/PictroveConfig.cmake"

# Only the C interface is exported (and the version node of the linker script).
others=$(nm -D --defined-only "$library" | awk '{sub(/@.*/, "", $3); print $3}' | grep -v -e '^pictrove_' -e '^PICTROVE_0$' || true)
[ -z "$others" ] || fail "exported besides pictrove_ names: $(head -5 <<<"$others")"
nm -D --defined-only "$library" | grep -q ' T pictrove_open@' || fail "pictrove_open is not exported"

# The same program built twice: with pkg-config, and by a CMake project with find_package.
export PKG_CONFIG_PATH=$libdir/pkgconfig
# shellcheck disable=SC2046
cc -std=c99 -Wall -Wextra -Werror -pedantic "$here/list_client.c" $(pkg-config --cflags --libs pictrove) \
  -o "$scratch/pc_client" || fail "the C program does not build with pkg-config"
cmake -S "$here/cmake_project" -B "$scratch/cmake_build" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
  >"$scratch/cmake.log" 2>&1 || { cat "$scratch/cmake.log"; fail "find_package(Pictrove) failed"; }
cmake --build "$scratch/cmake_build" >>"$scratch/cmake.log" 2>&1 ||
  { cat "$scratch/cmake.log"; fail "the CMake project does not build"; }
export LD_LIBRARY_PATH=$libdir

# The installed library finds the container reader module installed with it.
unset PICTROVE_CONTAINER_MODULE

# name of the client, fixture, method, modern switch (modern or -), archives or nothing
check() {
  local client=$1 path=$2 method=$3 modern=$4 archives=${5:-}
  local out=$scratch/out
  rm -rf "$out" "$out.cli"
  mkdir -p "$out" "$out.cli"
  local args=(--method="$method") more=()
  [ "$modern" = modern ] && args+=(--modern)
  [ "$archives" = archives ] && more+=(--archives)
  "$client" "$path" "$out" "$method" "$modern" "$archives" >"$scratch/client.txt" || fail "$client failed on $path"
  diff <(grep '^row' "$scratch/client.txt" | cut -f2-) <("$cli" list "${args[@]}" "${more[@]}" "$path" 2>/dev/null) ||
    fail "rows of $path ($method $modern $archives) differ from pictrove-cli list"
  diff <(grep '^group' "$scratch/client.txt" | cut -f2-) <("$cli" list --groups "${more[@]}" "$path" 2>/dev/null) ||
    fail "groups of $path differ from pictrove-cli list --groups"
  # The warnings as the command line gives them, whether it reads the rows or the groups.
  diff <(grep '^warning' "$scratch/client.txt" | cut -f2-) \
    <("$cli" list "${args[@]}" "${more[@]}" "$path" 2>&1 >/dev/null | sed -n 's/^pictrove-cli: warning: //p') ||
    fail "warnings of $path differ from pictrove-cli list's"
  "$cli" save --format=groups "${more[@]}" --output="$out.cli" "$path" 2>/dev/null || true
  diff <(cd "$out" && sha256sum -- * 2>/dev/null | cut -d' ' -f1 | sort) \
    <(cd "$out.cli" && sha256sum -- * 2>/dev/null | cut -d' ' -f1 | sort) ||
    fail "group files of $path differ from save --format=groups"
}

# Containers: a zip of fixtures (stored, so that the header search finds their images without
# --archives too), a program followed by it, and the zip cut short.
zip -q -0 -j "$scratch/icons.zip" "$fixtures/groups.dll" "$fixtures/three.ico" "$fixtures/arrow.cur"
cat "$fixtures/quoted_number.dll" "$scratch/icons.zip" >"$scratch/setup.exe"
zip -q -A "$scratch/setup.exe"
head -c 12000 "$scratch/icons.zip" >"$scratch/cut.zip"

for client in "$scratch/pc_client" "$scratch/cmake_build/list_client"; do
  check "$client" "$fixtures/groups.dll" pe modern
  check "$client" "$fixtures/groups.dll" header -
  check "$client" "$fixtures/groups64.dll" pe modern
  check "$client" "$fixtures/quoted_number.dll" pe -
  check "$client" "$fixtures/three.ico" header -
  check "$client" "$fixtures/arrow.cur" header -
  check "$client" "$scratch/icons.zip" pe modern archives
  check "$client" "$scratch/icons.zip" header -
  check "$client" "$scratch/setup.exe" header - archives
done
grep -q '^warning' "$scratch/client.txt" && fail "a program followed by a whole zip is warned of"
check "$scratch/pc_client" "$scratch/cut.zip" header - archives
grep -q '^warning	.*cut.zip!/' "$scratch/client.txt" || fail "the cut zip is not warned of"

# Without its module a container is the command line's error, naming the module (the command
# line names the file too, which the library's caller knows).
expected=$(PICTROVE_CONTAINER_MODULE=$scratch/none.so "$cli" list --archives "$scratch/icons.zip" 2>&1 >/dev/null) &&
  fail "pictrove-cli reads a zip without its module"
expected=${expected/"$scratch/icons.zip: "/}
got=$(PICTROVE_CONTAINER_MODULE=$scratch/none.so "$scratch/pc_client" "$scratch/icons.zip" "$scratch" header - archives \
  2>&1 >/dev/null) && fail "the C program reads a zip without its module"
[ "$got" = "$expected" ] || fail "without the module the error reads '$got', pictrove-cli's '$expected'"

# A damaged file: the command line's text.
damaged=$scratch/damaged.bmp
printf 'BM\0\0' >"$damaged"
expected=$("$cli" list "$damaged" 2>&1 >/dev/null) && fail "pictrove-cli reads the damaged file"
expected=${expected/"$damaged: "/}
got=$("$scratch/pc_client" "$damaged" "$scratch" 2>&1 >/dev/null) && fail "the C program reads the damaged file"
[ "$got" = "$expected" ] || fail "the damaged file's error reads '$got', pictrove-cli's '$expected'"
missing=$scratch/missing.exe
expected=$("$cli" list "$missing" 2>&1 >/dev/null) && fail "pictrove-cli reads a missing file"
got=$("$scratch/pc_client" "$missing" "$scratch" 2>&1 >/dev/null) && fail "the C program reads a missing file"
[ "$got" = "${expected/warning: /}" ] || fail "the missing file's error reads '$got', pictrove-cli's '$expected'"
echo "check_library: the C interface: ok"

# The Python package from the same install, by Debian's own Python.
python_dir=$(find "$prefix" -type d -name pictrove -path '*python3*' -print -quit)
[ -f "$python_dir/__init__.py" ] || fail "no Python package installed"
unset LD_LIBRARY_PATH
PYTHONPATH=$(dirname "$python_dir") PICTROVE_CLI=$cli /usr/bin/python3 -m pytest -q -p no:cacheprovider \
  "$here/../python/test_library.py" "$here/../python/test_icon_extractor.py"
