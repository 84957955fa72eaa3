#!/bin/sh
# Makes a delay-load import library for one system library: the same
# functions as the toolchain's import library lib<name>.a, but the DLL loads
# at the first call into it instead of with the program.
# Usage: make-delay-lib.sh <triple> <name> <out dir>   (writes <out dir>/lib<name>.a)
set -eu
triple="$1"
name="$2"
dir="$3"
mkdir -p "$dir"
implib="/usr/$triple/lib/lib$name.a"
dll="$("$triple-objdump" -s -j '.idata$7' "$implib" | grep -io '[a-z0-9_]*\.\(dll\|drv\)' | head -n 1)"
[ -n "$dll" ] || { echo "make-delay-lib: no DLL name in $implib" >&2; exit 1; }
# 32-bit names carry their stdcall decoration ("@8"), which the DLL's own names do not.
case "$triple" in
  i686-*) prefix='__imp__'; kill='-k' ;;
  *) prefix='__imp_'; kill='' ;;
esac
{
  echo "LIBRARY $dll"
  echo "EXPORTS"
  "$triple-nm" -g "$implib" | sed -n "s/^.* I ${prefix}//p" | sort -u
} >"$dir/$name.def"
"$triple-dlltool" $kill --input-def "$dir/$name.def" --output-delaylib "$dir/lib$name.a"
# What the import library holds besides imports (GUIDs and other constants,
# small functions of its own) goes into the new one as it is. One nm over the
# whole archive names the import members, and one ar call adds the rest:
# a call per member (and an index rebuilt each time) takes minutes on a
# library of thousands of members.
work="$dir/$name.members"
rm -rf "$work"
mkdir -p "$work"
(cd "$work" && "$triple-ar" x "$implib")
"$triple-nm" -A "$implib" 2>/dev/null | grep ' I \|_head_\|_iname' |
  sed 's/^[^:]*:\([^:]*\):.*/\1/' | sort -u >"$work.imports"
"$triple-ar" t "$implib" | awk '!seen[$0]++' | grep -vxF -f "$work.imports" >"$work.keep" || true
if [ -s "$work.keep" ]; then
  (cd "$work" && xargs "$triple-ar" qS "$dir/lib$name.a" <"$work.keep")
  "$triple-ar" s "$dir/lib$name.a"
fi
rm -rf "$work" "$work.imports" "$work.keep"
