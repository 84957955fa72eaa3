# Shared settings of the scripts: where builds go and how Wine runs.
VEL_ROOT="${VEL_ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"
VEL_BUILD="${VEL_BUILD:-$VEL_ROOT/build}"
export WINELOADER=/usr/lib/wine/wine64
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
# Wine runs under the Chinese locale (ANSI code page 936); see wine_env.

# One private prefix per build tree, whatever the environment names: a
# WINEPREFIX inherited from the user's shell is the user's own prefix, which
# the scripts must neither run in, end the wineserver of, nor make anew.
export WINEPREFIX="$VEL_BUILD/wineprefix"
# MCI, PlaySound and waveOut need a sound device: this tree's Wine processes
# get ALSA's null device through their environment, never through the
# user's ~/.asoundrc.
export ALSA_CONFIG_PATH="$VEL_ROOT/scripts/null-sound.conf"
# Caches the tree's Wine processes write (GStreamer's registry, fonts) stay
# in the tree too.
export XDG_CACHE_HOME="$VEL_BUILD/cache"
wine_env() { export LANG=zh_CN.UTF-8; unset LC_ALL; }
