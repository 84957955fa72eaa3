#!/usr/bin/env bash
# Runs a Windows program under wine64 with the build's private prefix.
# ctest uses it as the cross-compiling emulator of the x86_64 build.
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/../scripts/env.sh"
wine_env
exec /usr/lib/wine/wine64 "$@"
