#!/usr/bin/env bash
# Sets up what is missing, builds both architectures and runs every test:
# the unit and Win32 tests under wine64, windows on a private Xvfb display,
# the programs against the loopback portal.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/env.sh"
. "$here/services.sh"
hold_tree run-tests

# Each phase's minutes as it ends, so a slow machine shows where its time
# went (the tests' own time is ctest's "Total Test time").
phase() {
  local name="$1" start=$SECONDS
  shift
  "$@"
  printf 'run-tests: %s took %d:%02d\n' "$name" $(((SECONDS - start) / 60)) $(((SECONDS - start) % 60))
}

phase set-up bash "$here/setup.sh"
phase "x86_64 build" bash "$here/build.sh" x86_64
phase "i686 build" bash "$here/build.sh" i686
phase "wine prefix" bash "$here/prepare-wineprefix.sh"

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
status=0
bash "$here/run-ctest.sh" "$@" || status=1

# Tests must leave no program of ours running in this build's prefix.
leftovers=""
for pid in $(pgrep -f '(Velbox|Velstage|Velpatch|Velalarm|standin|_tests)\.exe' || true); do
  [ "$(ps -o stat= -p "$pid" 2>/dev/null | cut -c1)" = "Z" ] && continue
  { tr '\0' '\n' < "/proc/$pid/environ"; } 2>/dev/null | grep -qx "WINEPREFIX=$WINEPREFIX" || continue
  leftovers="$leftovers $(ps -o args= -p "$pid")"
done
if [ -n "$leftovers" ]; then
  echo "run-tests: programs left running after the tests:$leftovers" >&2
  status=1
fi
exit "$status"
