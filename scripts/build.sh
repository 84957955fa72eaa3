#!/usr/bin/env bash
# Configures and builds one architecture: x86_64 (what the tests run) or
# i686 (the shipped 32-bit programs). Usage: scripts/build.sh [x86_64|i686]...
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/env.sh"
archs=("$@")
[ "${#archs[@]}" -gt 0 ] || archs=(x86_64)
jobs="$(nproc)"
for arch in "${archs[@]}"; do
  dir="$VEL_BUILD/$arch"
  # The layering check judges CMake's own record of the project: the file
  # API's code model (asked for before the configure), the compile commands
  # and the link graph. CMake writes the graph only when a configure asks
  # for it, so every build configures.
  mkdir -p "$dir/.cmake/api/v1/query" "$dir/layering"
  : >"$dir/.cmake/api/v1/query/codemodel-v2"
  : >"$dir/.cmake/api/v1/query/cmakeFiles-v1"
  printf 'set(GRAPHVIZ_GENERATE_PER_TARGET FALSE)\nset(GRAPHVIZ_GENERATE_DEPENDERS FALSE)\n' \
    >"$dir/CMakeGraphVizOptions.cmake"
  cmake -S "$VEL_ROOT" -B "$dir" -DCMAKE_BUILD_TYPE=Release -DCMAKE_EXPORT_COMPILE_COMMANDS=ON \
    -DCMAKE_TOOLCHAIN_FILE="$VEL_ROOT/cmake/toolchain-$arch.cmake" --graphviz="$dir/layering/links.dot" >/dev/null
  # VEL_CONFIGURE_ONLY=1: the configure alone (the layering check's own tests).
  [ -n "${VEL_CONFIGURE_ONLY:-}" ] || cmake --build "$dir" -j "$jobs"
done
