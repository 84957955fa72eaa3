#!/usr/bin/env bash
# Makes the build's private Wine prefix once: shell folders as real folders,
# fonts and the font replacements GDI+ needs, code page 936 through the locale.
# (The null sound device comes through the environment: scripts/env.sh.) A
# prefix that is ready is left alone; one that this script began and did not
# finish is made anew; a folder in the prefix's place that this script did
# not make is never deleted: the script stops and names it.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/env.sh"
wine_env
stamp="$WINEPREFIX/.vel-ready"
[ -f "$stamp" ] && exit 0

made="$WINEPREFIX/.vel-made"
if [ -e "$WINEPREFIX" ] && [ ! -f "$made" ]; then
  echo "prepare-wineprefix: $WINEPREFIX is not a prefix this script made; move it away, it is left as it is" >&2
  exit 1
fi
rm -rf "$WINEPREFIX"
mkdir -p "$WINEPREFIX"
touch "$made"
echo "prepare-wineprefix: creating $WINEPREFIX"
DISPLAY= /usr/lib/wine/wine64 wineboot -i >/dev/null 2>&1 || true
/usr/lib/wine/wineserver -w

# Shell folders must not point into the Linux home.
for userdir in "$WINEPREFIX"/drive_c/users/*/; do
  for link in "$userdir"*; do
    if [ -L "$link" ]; then rm -f "$link"; mkdir -p "$link"; fi
  done
done

mkdir -p "$WINEPREFIX/drive_c/windows/Fonts"
cp /usr/share/wine/fonts/*.ttf "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null || true
for f in /usr/share/fonts/truetype/wqy/wqy-microhei.ttc \
         /usr/share/fonts/truetype/liberation/LiberationSans-*.ttf; do
  [ -f "$f" ] && cp "$f" "$WINEPREFIX/drive_c/windows/Fonts/"
done

# GDI+ only finds a family installed under that exact name.
reg_utf8=$(cat <<'REG'
Windows Registry Editor Version 5.00

[HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]
"微软雅黑"="WenQuanYi Micro Hei"
"Microsoft YaHei"="WenQuanYi Micro Hei"
"宋体"="WenQuanYi Micro Hei"
"SimSun"="WenQuanYi Micro Hei"
"新宋体"="WenQuanYi Micro Hei"
"黑体"="WenQuanYi Micro Hei"
"Arial"="Liberation Sans"

; No window manager on the test display: Wine must not wait for one.
[HKEY_CURRENT_USER\Software\Wine\X11 Driver]
"Managed"="N"
"Decorated"="N"

[HKEY_CURRENT_USER\Software\Wine\WineDbg]
"ShowCrashDialog"=dword:00000000

[HKEY_CURRENT_USER\Software\Wine\Drivers]
"Audio"="alsa"
REG
)
regfile="$WINEPREFIX/drive_c/vel-setup.reg"
{ printf '\xff\xfe'; printf '%s\r\n' "$reg_utf8" | iconv -f UTF-8 -t UTF-16LE; } > "$regfile"
DISPLAY= /usr/lib/wine/wine64 regedit /S 'C:\vel-setup.reg' >/dev/null 2>&1
/usr/lib/wine/wineserver -w
rm -f "$regfile"
touch "$stamp"
echo "prepare-wineprefix: ready"
