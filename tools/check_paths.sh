#!/usr/bin/env bash
# Fails when a build file, test, benchmark or script names a path outside the repository: a
# clone must build and test with nothing beside it. Prints each offending line.
set -uo pipefail
root=$(dirname "$(dirname "$(realpath "${BASH_SOURCE[0]}")")")
self=$(basename "${BASH_SOURCE[0]}")

# Test data from a folder beside the clone, an absolute path into this machine's work
# folder, and the source root climbed out of in CMake.
patterns=(
  -e '\.\./shared'
  -e '(^|[^[:alnum:]_.~-])/work/'
  -e '(PROJECT|CMAKE)_SOURCE_DIR\}?/\.\.'
)

places=()
for place in CMakeLists.txt cmake src tests bench fuzz tools data run test .ci; do
  [ -e "$root/$place" ] && places+=("$root/$place")
done

# Build files everywhere; tests, benchmarks and scripts whole.
found=$({ grep -rnIE "${patterns[@]}" --include='CMakeLists.txt' --include='*.cmake' "${places[@]}"
          grep -rnIE "${patterns[@]}" --exclude="$self" "$root/tests" "$root/bench" "$root/fuzz" \
            "$root/tools" "$root/run" "$root/test" "$root/.ci"; } 2>/dev/null | sort -u)
if [ -n "$found" ]; then
  echo "paths outside the repository:" >&2
  echo "${found//"$root"\//}" >&2
  exit 1
fi
echo "no path outside the repository"
