#!/usr/bin/env bash
# Sets up what is missing, builds both architectures and runs every test:
# the unit and Win32 tests under wine64, windows on a private Xvfb display,
# the programs against the loopback portal.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/env.sh"
. "$here/services.sh"

bash "$here/setup.sh"
bash "$here/build.sh" x86_64 i686
bash "$here/prepare-wineprefix.sh"

cleanup() {
  stop_loopback
  stop_wineserver
  stop_display
}
trap cleanup EXIT

start_display
start_wineserver
start_loopback

cd "$VEL_BUILD/x86_64"
ctest --output-on-failure -j "$(nproc)" "$@"
