# Shared settings of the scripts: where builds go and how Wine runs.
VEL_ROOT="${VEL_ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"
VEL_BUILD="${VEL_BUILD:-$VEL_ROOT/build}"
export WINELOADER=/usr/lib/wine/wine64
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
# Wine runs under the Chinese locale (ANSI code page 936); see wine_env.

# One private prefix per build tree.
export WINEPREFIX="${WINEPREFIX:-$VEL_BUILD/wineprefix}"
wine_env() { export LANG=zh_CN.UTF-8; unset LC_ALL; }
