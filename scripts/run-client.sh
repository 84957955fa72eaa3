#!/usr/bin/env bash
# Sets up what is missing, builds, and starts the box client under Wine with
# the loopback portal as its portal. On the user's display when there is one
# (the command returns when the client ends); otherwise on a virtual display,
# whose screenshot it saves and names before it stops.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/env.sh"
. "$here/services.sh"
hold_tree run-client

bash "$here/setup.sh"
bash "$here/build.sh" x86_64
bash "$here/prepare-wineprefix.sh"

# The program folder as a user has it, with the hosts pointing at the loopback portal.
demo="$VEL_BUILD/demo"
rm -rf "$demo"
cp -r "$VEL_BUILD/x86_64/dist" "$demo"
mkdir -p "$demo/bin"

cleanup() {
  /usr/lib/wine/wineserver -k 2>/dev/null || true
  stop_loopback
  stop_display
}
trap cleanup EXIT

export VEL_LOOPBACK_DIR="$VEL_BUILD/demo-portal"
start_loopback
{ printf '\xff\xfe'; iconv -f UTF-8 -t UTF-16LE < "$VEL_LOOPBACK_DIR/hosts.ini"; } > "$demo/bin/Config.ini"

virtual=0
if [ -z "${DISPLAY:-}" ] || ! xdpyinfo >/dev/null 2>&1; then
  start_display
  virtual=1
fi
wine_env
echo "run-client: starting $demo/Velbox.exe on display $DISPLAY (portal: $(grep portal= "$VEL_LOOPBACK_DIR/hosts.ini" | tr -d '\r'))"

if [ "$virtual" -eq 0 ]; then
  /usr/lib/wine/wine64 "$demo/Velbox.exe" "$@"
  exit 0
fi

/usr/lib/wine/wine64 "$demo/Velbox.exe" "$@" &
client=$!
found=""
for _ in $(seq 1 300); do
  found="$(xdotool search --name '^nuskPlaxa$' 2>/dev/null | head -n 1 || true)"
  [ -n "$found" ] && break
  kill -0 "$client" 2>/dev/null || break
  sleep 0.1
done
shot="$VEL_BUILD/client-screenshot.png"
if [ -n "$found" ]; then
  # Let the first paint land before the picture is taken.
  for _ in $(seq 1 20); do
    import -window root "$shot" 2>/dev/null && [ "$(/usr/bin/convert "$shot" -format '%[fx:mean>0.01]' info: 2>/dev/null)" = 1 ] && break
    sleep 0.25
  done
  echo "run-client: the client's window on the virtual display: $shot"
else
  echo "run-client: the client showed no window" >&2
  exit 1
fi
