# Services around a test or demo run: a virtual display, a persistent
# wineserver and the loopback portal. Sourced; every start has its stop.

# Waits, 0.05 s a look and at most $3 looks, for path $1 to appear while
# process $2 lives; true when it is there.
wait_for_path() {
  local _
  for _ in $(seq 1 "$3"); do
    [ -e "$1" ] && return 0
    kill -0 "$2" 2>/dev/null || break
    sleep 0.05
  done
  [ -e "$1" ]
}

# Starts Xvfb on the first free display number from 90 up; sets DISPLAY.
start_display() {
  local n
  for n in $(seq 90 140); do
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
    Xvfb ":$n" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
    VEL_XVFB_PID=$!
    wait_for_path "/tmp/.X11-unix/X$n" "$VEL_XVFB_PID" 100 || true
    if kill -0 "$VEL_XVFB_PID" 2>/dev/null && [ -e "/tmp/.X11-unix/X$n" ]; then
      export DISPLAY=":$n"
      return 0
    fi
  done
  echo "services: no free display for Xvfb" >&2
  return 1
}

stop_display() {
  [ -n "${VEL_XVFB_PID:-}" ] && kill "$VEL_XVFB_PID" 2>/dev/null && wait "$VEL_XVFB_PID" 2>/dev/null
  VEL_XVFB_PID=""
}

# Holds this build tree for the script ($1 names it in the message) until
# the script and every process it started have ended: a test run, the demo
# client and the benchmarks share the tree's prefix and its wineserver, which
# each of them ends when it is done, so a second one must not start beside a
# running one. Exits with a message when another holds the tree.
hold_tree() {
  [ -n "${VEL_TREE_LOCK_FD:-}" ] && return 0
  local lock="$VEL_BUILD/tree.lock"
  mkdir -p "$VEL_BUILD"
  exec {VEL_TREE_LOCK_FD}>>"$lock"
  if ! flock -n "$VEL_TREE_LOCK_FD"; then
    echo "$1: another test run, demo client or benchmark holds this build tree ($lock) and its Wine prefix; start again when it has ended" >&2
    exit 1
  fi
}

# Keeps one wineserver alive for the run: programs then start in a fraction
# of the time.
start_wineserver() {
  hold_tree "${0##*/}"
  wine_env
  /usr/lib/wine/wineserver -p
  # Wine's own services start once, before the first test.
  /usr/lib/wine/wine64 cmd /c exit >/dev/null 2>&1 || true
  start_desktop
}

# Brings up Wine's desktop and holds it until the wineserver stops. The
# desktop's process keeps the standard error of the program that started it
# open for as long as the desktop lives, and ctest waits for a test's output
# to close: no test may be that program (tests/support/DesktopHolder.cpp).
start_desktop() {
  local holder="$VEL_BUILD/x86_64/tests/desktop_holder.exe" ready="$VEL_BUILD/desktop-ready"
  [ -f "$holder" ] && [ -n "${DISPLAY:-}" ] || return 0
  rm -f "$ready"
  /usr/lib/wine/wine64 "$holder" "Z:${ready//\//\\}" </dev/null >/dev/null 2>&1 &
  wait_for_path "$ready" "$!" 1200 && return 0
  echo "services: Wine's desktop did not come up; a test may start it and be held open" >&2
}

stop_wineserver() {
  /usr/lib/wine/wineserver -k 2>/dev/null || true
  /usr/lib/wine/wineserver -w 2>/dev/null || true
}

# Starts the loopback portal; writes its host settings to $VEL_LOOPBACK_DIR/hosts.ini.
start_loopback() {
  export VEL_LOOPBACK_DIR="${VEL_LOOPBACK_DIR:-$VEL_BUILD/loopback}"
  rm -rf "$VEL_LOOPBACK_DIR"
  mkdir -p "$VEL_LOOPBACK_DIR"
  /usr/bin/python3 "$VEL_ROOT/tests/tools/loopback_server.py" --state-dir "$VEL_LOOPBACK_DIR" \
    ${VEL_LOOPBACK_ARGS:-} >"$VEL_LOOPBACK_DIR/server.log" 2>&1 &
  VEL_LOOPBACK_PID=$!
  wait_for_path "$VEL_LOOPBACK_DIR/hosts.ini" "$VEL_LOOPBACK_PID" 200 && return 0
  echo "services: loopback server did not start" >&2
  cat "$VEL_LOOPBACK_DIR/server.log" >&2
  return 1
}

stop_loopback() {
  [ -n "${VEL_LOOPBACK_PID:-}" ] && kill "$VEL_LOOPBACK_PID" 2>/dev/null && wait "$VEL_LOOPBACK_PID" 2>/dev/null
  VEL_LOOPBACK_PID=""
}

# A benchmark's services, stopped when its script ends, with the program it
# measures ($program) when one still runs. $1: the loopback portal's folder.
start_bench_services() {
  trap stop_bench_services EXIT
  start_display
  start_wineserver
  export VEL_LOOPBACK_DIR="$1"
  start_loopback
}

stop_bench_services() {
  [ -n "${program:-}" ] && kill "$program" 2>/dev/null
  stop_loopback
  stop_wineserver
  stop_display
}
