#!/usr/bin/env bash
# Prints how fast the client starts and how much memory it holds, beside the
# floor of its design: a bare window that also starts OLE and GDI+ and
# creates the WebBrowser object (floor_window.cpp), and a bare window
# (idle_window.cpp).
#  - start: from CreateProcess to the first visible, painted main window that
#    answers messages, runs of all programs alternating, medians and the
#    client's ratio to the floor (goal: at most 1.25);
#  - memory: resident set after an idle half-minute (goal: at most 1.4 x the floor);
#  - hand-over: a second start while the client runs, from CreateProcess to
#    the running client's window shown again (it was hidden first), beside a
#    bare window program's start (goal: at most 1.5x).
# The client runs from a program folder of the bench's own with its hosts on
# the loopback portal, past its first run. START_BENCH_COMPARE=<program folder>
# (say, a copy of an earlier build's dist) adds that client as rows of its
# own, its runs alternating with the others.
# A benchmark, never a test: it prints figures and fails no build.
# Usage: benchmarks/start_bench.sh [runs] [idle-seconds]   (default 9 and 30)
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/../scripts/env.sh"
. "$here/../scripts/services.sh"

runs="${1:-9}"
idle="${2:-30}"
build="$VEL_BUILD/x86_64"
work="$VEL_BUILD/bench-start"
compare="${START_BENCH_COMPARE:-}"

if [ ! -f "$build/CMakeCache.txt" ]; then bash "$VEL_ROOT/scripts/build.sh" x86_64 >/dev/null; fi
cmake --build "$build" --target Velbox Velstage skins loading_page idle_window floor_window start_probe \
  -j "$(nproc)" >/dev/null || { echo "start_bench: build failed"; exit 0; }
[ -d "$WINEPREFIX" ] || bash "$VEL_ROOT/scripts/prepare-wineprefix.sh" >/dev/null

start_bench_services "$work/portal"
wine_env

# A program folder past its first run, hosts on the loopback portal, and a
# close that ends the client (the bench closes it after each start).
make_folder() {
  rm -rf "$2"
  cp -r "$1" "$2"
  mkdir -p "$2/bin"
  rm -f "$2/bin/Config.ini" "$2/bin/Log.dat"
  {
    printf '\xff\xfe'
    { printf '[main]\r\nnum=5\r\nCloseType=1\r\n'; cat "$VEL_LOOPBACK_DIR/hosts.ini"; } | iconv -f UTF-8 -t UTF-16LE
  } >"$2/bin/Config.ini"
}
mkdir -p "$work"
make_folder "$build/dist" "$work/prog"
[ -n "$compare" ] && make_folder "$compare" "$work/prog-compare"

winpath() { local p="$1"; printf 'Z:%s' "${p//\//\\}"; }
# Through a file: a program the probe starts inherits its output, and a pipe
# would stay open while that program runs.
probe() {
  /usr/lib/wine/wine64 "$build/benchmarks/start_probe.exe" "$@" >"$work/probe.out" 2>/dev/null
  tr -d '\r' <"$work/probe.out"
}
bare="$(winpath "$build/benchmarks/idle_window.exe")"
floor="$(winpath "$build/benchmarks/floor_window.exe")"
client="$(winpath "$work/prog/Velbox.exe")"
other="$(winpath "$work/prog-compare/Velbox.exe")"

# Median, least and most of the numbers on stdin ("-" lines are failed runs).
stats() { grep -v '^-' | sort -n | awk '{ v[NR] = $1 } END {
  if (NR == 0) { print "- - - 0"; exit }
  m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; print m, v[1], v[NR], NR }'; }
row() {  # label, file of figures, reference median (or empty), unit
  local m lo hi n
  read -r m lo hi n < <(stats <"$2")
  awk -v l="$1" -v m="$m" -v lo="$lo" -v hi="$hi" -v n="$n" -v r="$3" -v u="$4" 'BEGIN {
    ratio = (r != "" && r > 0 && m != "-") ? sprintf("%.2fx", m / r) : ""
    printf "%-34s %9s %9s %9s %5s %8s\n", l, m, lo, hi, n, ratio }'
}
median() { stats <"$1" | cut -d' ' -f1; }

[ -n "$compare" ] && echo "start_bench: the compared build: $compare"
echo "start_bench: $runs runs each, load average $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) processors"

# Start: one warm-up of each, then the programs in turn, run after run.
rm -f "$work"/t-*
probe start idle "$bare" >/dev/null
probe start floor "$floor" >/dev/null
probe start nuskPlaxa "$client" >/dev/null
[ -n "$compare" ] && probe start nuskPlaxa "$other" >/dev/null
for _ in $(seq 1 "$runs"); do
  probe start idle "$bare" >>"$work/t-bare"
  probe start floor "$floor" >>"$work/t-floor"
  probe start nuskPlaxa "$client" >>"$work/t-client"
  [ -n "$compare" ] && probe start nuskPlaxa "$other" >>"$work/t-compare"
done
echo
printf '%-34s %9s %9s %9s %5s %8s\n' "start to the first painted window" "median ms" "least" "most" "runs" "/ floor"
floor_ms="$(median "$work/t-floor")"
row "bare window" "$work/t-bare" "$floor_ms" ""
row "floor (OLE, GDI+, WebBrowser)" "$work/t-floor" "$floor_ms" ""
row "client" "$work/t-client" "$floor_ms" ""
[ -n "$compare" ] && row "client (compared build)" "$work/t-compare" "$floor_ms" ""

# Memory: each program alone, started as a user would, idle for the set time.
rss_kb() { awk '/^VmRSS/ { print $2 }' "/proc/$1/status" 2>/dev/null || echo 0; }
resident() {  # title, unix path
  /usr/lib/wine/wine64 "$2" >/dev/null 2>&1 &
  program=$!
  sleep "$idle"
  local kb
  kb="$(rss_kb "$program")"
  probe close "$1" >/dev/null
  wait "$program" 2>/dev/null
  program=""
  awk -v k="${kb:-0}" 'BEGIN { printf "%.1f\n", k / 1024 }'
}
echo
printf '%-34s %9s %9s\n' "resident after ${idle} s idle" "MB" "/ floor"
mem_floor="$(resident floor "$build/benchmarks/floor_window.exe")"
mem_bare="$(resident idle "$build/benchmarks/idle_window.exe")"
mem_client="$(resident nuskPlaxa "$work/prog/Velbox.exe")"
[ -n "$compare" ] && mem_other="$(resident nuskPlaxa "$work/prog-compare/Velbox.exe")"
mem_row() { awk -v l="$1" -v m="$2" -v r="$mem_floor" 'BEGIN { printf "%-34s %9s %8.2fx\n", l, m, (r > 0 ? m / r : 0) }'; }
mem_row "bare window" "$mem_bare"
mem_row "floor (OLE, GDI+, WebBrowser)" "$mem_floor"
mem_row "client" "$mem_client"
[ -n "$compare" ] && mem_row "client (compared build)" "$mem_other"

# Hand-over: the client runs (hidden before each start); a second start
# shows it. A bare window's start alternates with it.
handover() {  # exe (Windows path), figures file
  probe open nuskPlaxa "$1" >/dev/null
  probe handover nuskPlaxa "$1" >/dev/null
  for _ in $(seq 1 "$runs"); do
    probe start idle "$bare" >>"$work/t-bare2"
    probe handover nuskPlaxa "$1" >>"$2"
  done
  probe close nuskPlaxa >/dev/null
}
handover "$client" "$work/t-hand"
[ -n "$compare" ] && handover "$other" "$work/t-hand-compare"
echo
printf '%-34s %9s %9s %9s %5s %8s\n' "second start" "median ms" "least" "most" "runs" "/ bare"
bare_ms="$(median "$work/t-bare2")"
row "bare window's start" "$work/t-bare2" "$bare_ms" ""
row "hand-over to the running client" "$work/t-hand" "$bare_ms" ""
[ -n "$compare" ] && row "hand-over (compared build)" "$work/t-hand-compare" "$bare_ms" ""
echo
echo "start_bench: load average $(cut -d' ' -f1-3 /proc/loadavg) at the end"
exit 0
