#!/usr/bin/env bash
# Runs a Windows program under wine64 with the build's private prefix.
# ctest uses it as the cross-compiling emulator of the x86_64 build. Wine
# would make a missing prefix itself, bare, and the prefix script deletes no
# folder it did not make: so a prefix that is not ready stops it instead.
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/../scripts/env.sh"
if [ ! -f "$WINEPREFIX/.vel-ready" ]; then
  echo "wine-run: the build's Wine prefix $WINEPREFIX is not ready; make it with scripts/prepare-wineprefix.sh" >&2
  exit 1
fi
wine_env
exec /usr/lib/wine/wine64 "$@"
