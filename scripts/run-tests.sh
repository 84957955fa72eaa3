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
# The first program that shows a window brings up Wine's desktop; when that
# happens under the load of the parallel test start, that program can take
# over a minute to end. One window shown beforehand takes that cost alone.
"$VEL_ROOT/cmake/wine-run.sh" tests/framework_window_tests.exe \
  --gtest_filter=Window.CenterWindowCentresOverOwner >/dev/null 2>&1 || true
status=0
# Under the load of the parallel start, Wine has once failed to start a test
# program at all (no output, a fraction of a second). So the failed tests get
# one more run; a test that fails twice fails the run, and a test that passed
# only the second time is named at the end, so that a flaky test is seen.
failed_log=Testing/Temporary/LastTestsFailed.log
rm -f "$failed_log"
if ! ctest --output-on-failure -j "$(nproc)" "$@"; then
  first_failures="$(sed 's/^[0-9]*://' "$failed_log" 2>/dev/null | sort || true)"
  if [ -z "$first_failures" ]; then
    status=1  # ctest failed without naming a test (a bad argument, say)
  else
    echo "run-tests: running the failed tests again:" $first_failures
    still_failing=""
    if ! ctest --output-on-failure -j "$(nproc)" --rerun-failed; then
      status=1
      still_failing="$(sed 's/^[0-9]*://' "$failed_log" 2>/dev/null | sort || true)"
    fi
    passed_second="$(comm -23 <(echo "$first_failures") <(echo "$still_failing") | tr '\n' ' ')"
    if [ -n "${passed_second// /}" ]; then
      echo "run-tests: passed only on a second run: $passed_second"
    fi
  fi
fi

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
