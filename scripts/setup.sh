#!/usr/bin/env bash
# Installs everything the build and the tests need on a Debian 12 machine and
# prepares the minizip sources. Safe to run again: finished steps are skipped.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
. "$root/scripts/env.sh"

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"

packages=(
  g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix
  gcc-mingw-w64-x86-64-posix gcc-mingw-w64-i686-posix
  binutils-mingw-w64-x86-64 binutils-mingw-w64-i686 mingw-w64-tools
  libz-mingw-w64-dev
  wine64 wine fonts-wine fonts-wqy-microhei fonts-liberation locales
  xvfb xdotool imagemagick x11-utils
  python3 python3-pil lame
  googletest cmake make dpkg-dev bzip2 zip unzip ca-certificates
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if dpkg-query -W -f='${Status}' wine32:i386 2>/dev/null | grep -q "install ok installed"; then
  echo "setup: wine32 is installed; it makes /usr/bin/wine pick a loader that cannot run here" >&2
fi
if [ "${#missing[@]}" -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  $SUDO apt-get update -q
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# Chinese locale: Wine takes its ANSI code page (936) from it.
if ! locale -a 2>/dev/null | grep -qi '^zh_CN.utf8$'; then
  $SUDO localedef -i zh_CN -f UTF-8 zh_CN.UTF-8
fi

# minizip comes from Debian's zlib source package; only contrib/minizip is kept,
# in a git-ignored folder.
minizip_dir="$root/.deps/minizip"
if [ ! -f "$minizip_dir/unzip.c" ]; then
  tarball_sha=71feb7947e3c00ef125f83b79a4e529bde31171e5babe48b391f06758d1ab0a1
  work="$root/.deps/zlib-src"
  mkdir -p "$work"
  if [ ! -f "$work/zlib_1.2.13.dfsg.orig.tar.bz2" ]; then
    srcs=/etc/apt/sources.list.d/debian.sources
    if [ -f "$srcs" ] && ! grep -q 'deb-src' "$srcs"; then
      $SUDO sed -i 's/^Types: deb$/Types: deb deb-src/' "$srcs"
      $SUDO apt-get update -q
    elif ! apt-cache showsrc zlib >/dev/null 2>&1 || [ -z "$(apt-cache showsrc zlib 2>/dev/null)" ]; then
      $SUDO apt-get update -q
    fi
    (cd "$work" && { apt-get source --download-only 'zlib=1:1.2.13.dfsg-1' || apt-get source --download-only zlib; })
  fi
  echo "$tarball_sha  $work/zlib_1.2.13.dfsg.orig.tar.bz2" | sha256sum -c --quiet -
  rm -rf "$work/unpack" && mkdir -p "$work/unpack"
  tar -xjf "$work/zlib_1.2.13.dfsg.orig.tar.bz2" -C "$work/unpack" --wildcards '*/contrib/minizip/*'
  mkdir -p "$minizip_dir"
  cp "$work"/unpack/*/contrib/minizip/{ioapi.c,ioapi.h,unzip.c,unzip.h,iowin32.c,iowin32.h,crypt.h} "$minizip_dir/"
  rm -rf "$work/unpack"
fi
echo "setup: ready"
