#!/usr/bin/env bash
# Prints what the client costs at rest: its CPU time and wake-ups (context
# switches of all its threads, the times a thread slept and was woken) over
# one idle minute, started in the tray ("Auto") and shown, beside a bare
# window program that only waits for messages. The goal is 0 % CPU and as
# few wake-ups as the bare window. Wine's server works for every program's
# messages and timers: its CPU time is printed beside each row.
# A benchmark, never a test: it prints figures and fails no build.
# Usage: benchmarks/idle_bench.sh [seconds] [settle-seconds]   (default 60 and 15)
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/../scripts/env.sh"
. "$here/../scripts/services.sh"

seconds="${1:-60}"
settle="${2:-15}"
build="$VEL_BUILD/x86_64"
work="$VEL_BUILD/bench-idle"

if [ ! -f "$build/CMakeCache.txt" ]; then bash "$VEL_ROOT/scripts/build.sh" x86_64 >/dev/null; fi
cmake --build "$build" --target Velbox skins loading_page idle_window -j "$(nproc)" >/dev/null \
  || { echo "idle_bench: build failed"; exit 0; }
[ -d "$WINEPREFIX" ] || bash "$VEL_ROOT/scripts/prepare-wineprefix.sh" >/dev/null

start_bench_services "$work/portal"

# A program folder of the bench's own, past its first run, with the hosts
# pointing at the loopback portal.
rm -rf "$work/prog"
mkdir -p "$work"
cp -r "$build/dist" "$work/prog"
mkdir -p "$work/prog/bin"
{
  printf '\xff\xfe'
  { printf '[main]\r\nnum=5\r\n'; cat "$VEL_LOOPBACK_DIR/hosts.ini"; } | iconv -f UTF-8 -t UTF-16LE
} >"$work/prog/bin/Config.ini"

hz="$(getconf CLK_TCK)"
# CPU ticks (user + system) of a Linux process, all its threads.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat" 2>/dev/null || echo 0; }
# Context switches of each of its threads, as "tid count" lines.
switches() {
  local task
  for task in /proc/"$1"/task/*; do
    awk -v tid="${task##*/}" '/^(voluntary|nonvoluntary)_ctxt_switches/ { n += $2 } END { print tid, n + 0 }' \
      "$task/status" 2>/dev/null
  done
}
# Wake-ups between two samples: each thread's increase, a thread started
# meanwhile with all of its own (a thread that ended meanwhile is lost).
wakeups() {
  awk 'NR == FNR { before[$1] = $2; next } { n += $2 - ($1 in before ? before[$1] : 0) } END { print n + 0 }' \
    <(echo "$1") <(echo "$2")
}
# The wineserver of this prefix (other prefixes have their own).
wineserver_pid() {
  local pid
  for pid in $(pgrep -x 'wineserver(64)?' -u "$(id -u)" 2>/dev/null); do
    tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qx "WINEPREFIX=$WINEPREFIX" && { echo "$pid"; return; }
  done
}

printf '%-22s %10s %8s %10s %10s %14s\n' "program" "CPU ms" "CPU %" "wake-ups" "per s" "wineserver ms"
measure() {
  local label="$1"
  shift
  wine_env
  /usr/lib/wine/wine64 "$@" >/dev/null 2>&1 &
  program=$!
  sleep "$settle"
  if ! kill -0 "$program" 2>/dev/null; then
    printf '%-22s %s\n' "$label" "ended before the measurement"
    program=""
    return
  fi
  local server c0 s0 w0 c1 s1 w1
  server="$(wineserver_pid)"
  c0="$(cpu_ticks "$program")"
  s0="$(switches "$program")"
  w0="$(cpu_ticks "${server:-0}")"
  sleep "$seconds"
  if ! kill -0 "$program" 2>/dev/null; then
    printf '%-22s %s\n' "$label" "ended during the measurement"
    program=""
    return
  fi
  c1="$(cpu_ticks "$program")"
  s1="$(switches "$program")"
  w1="$(cpu_ticks "${server:-0}")"
  kill "$program" 2>/dev/null
  wait "$program" 2>/dev/null
  program=""
  awk -v l="$label" -v c=$((c1 - c0)) -v s="$(wakeups "$s0" "$s1")" -v w=$((w1 - w0)) -v hz="$hz" -v t="$seconds" \
    'BEGIN { printf "%-22s %10.0f %7.2f%% %10d %10.2f %14.0f\n", l, c * 1000 / hz, c * 100 / hz / t, s, s / t, w * 1000 / hz }'
}

measure "bare window" "$build/benchmarks/idle_window.exe"
measure "client in the tray" "$work/prog/Velbox.exe" Auto
measure "client shown" "$work/prog/Velbox.exe"
