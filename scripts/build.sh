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
  if [ ! -f "$dir/Makefile" ]; then
    cmake -S "$VEL_ROOT" -B "$dir" -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_TOOLCHAIN_FILE="$VEL_ROOT/cmake/toolchain-$arch.cmake" >/dev/null
  fi
  cmake --build "$dir" -j "$jobs"
done
