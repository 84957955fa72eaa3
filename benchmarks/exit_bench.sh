#!/usr/bin/env bash
# Shows that the test programs that draw or use COM end after their last
# line: each runs its cases one per process, as ctest does, many times, four
# at a time, while busy loops load the processors; prints, per program, the
# seconds from the last line of output to the process's exit and to its
# output pipes' close (ctest waits for both), and every run past the slack
# with the processes that still hold its pipes.
# A benchmark, never a test: it prints figures and fails no build.
# Usage: benchmarks/exit_bench.sh [runs per program] [busy loops] [program[:filter] ...]
#   (default 50, 4 and the programs below; a program is named by its path
#   under the build's tests folder, without .exe)
# For a loaded 2-core machine: taskset -c 0,1 bash benchmarks/exit_bench.sh
# (the loops, Wine and its server inherit the processor set).
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/../scripts/env.sh"
. "$here/../scripts/services.sh"

runs="${1:-50}"
loops="${2:-4}"
shift 2 2>/dev/null || shift $#
build="$VEL_BUILD/x86_64"
work="$VEL_BUILD/bench-exit"

if [ ! -f "$build/CMakeCache.txt" ]; then bash "$VEL_ROOT/scripts/build.sh" x86_64 >/dev/null; fi
programs=(
  "framework_tests:GdiPlusTest.*:LayeredDraw*:Com*"
  "framework_window_tests"
  "mainwnd_logic_tests:ClientSeams.*"
  "portal_tests:RealIdentity.*"
  "support_tests:ComCall*"
  "browser_tests"
  "browser_window_tests"
  "alarm_window_tests"
  "player_window_tests"
  "player_extras/player_extras_tests"
  "mainwnd/mainwnd_tests"
)
[ $# -gt 0 ] && programs=("$@")
serial="framework_window_tests,browser_window_tests,alarm_window_tests,player_window_tests"
serial="$serial,player_extras/player_extras_tests,mainwnd/mainwnd_tests"
targets=(desktop_holder)
for p in "${programs[@]}"; do p="${p%%:*}"; targets+=("${p##*/}"); done
cmake --build "$build" --target "${targets[@]}" -j 4 >/dev/null || { echo "exit_bench: build failed"; exit 0; }
[ -f "$WINEPREFIX/.vel-ready" ] || bash "$VEL_ROOT/scripts/prepare-wineprefix.sh" >/dev/null

mkdir -p "$work"
start_bench_services "$work/portal"
wine_env

busy=()
stop_busy() { for pid in "${busy[@]}"; do kill "$pid" 2>/dev/null; done; stop_bench_services; }
trap stop_busy EXIT
for _ in $(seq 1 "$loops"); do
  timeout 3600 sh -c 'while :; do :; done' &
  busy+=("$!")
done
echo "exit_bench: $runs runs of each program, $loops busy loops, processors $(taskset -pc $$ | sed 's/.*: //')"
VEL_EMULATOR="$VEL_ROOT/cmake/wine-run.sh" /usr/bin/python3 "$here/exit_bench.py" --runs "$runs" \
  --serial "$serial" "$build/tests" "${programs[@]}"
exit 0
