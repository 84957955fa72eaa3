#!/usr/bin/env bash
# Fails when an include points against the dependency arrows
# (programs -> portal -> shared helpers -> framework -> Win32):
#   - nothing under framework/ includes a file of the programs (shell/,
#     portal/, player/, updater/, alarm/);
#   - the shared helpers (shell/common, shell/net, shell/zip) include no
#     client window (a file directly in shell/, or under portal/) and nothing
#     of the other programs.
# Usage: scripts/check-layering.sh [source root]
set -euo pipefail
shopt -s extglob
root="$(cd "${1:-$(dirname "$0")/..}" && pwd)"
cd "$root"

offences=0
checked=0

# The include's target as a path from the root: "framework/Wnd.h" as it is
# written, a relative one ("../MainWnd.h") resolved from the including file.
resolve() {
  local file="$1" target="$2" relative
  case "$target" in
    framework/* | shell/* | portal/* | player/* | updater/* | alarm/* | tests/*)
      echo "$target"
      return
      ;;
  esac
  relative="$(realpath -m --relative-to="$root" "$(dirname "$file")/$target")"
  if [ -e "$relative" ]; then echo "$relative"; else echo "$target"; fi
}

# check <folder> <message> <forbidden pattern of resolved targets>...
check() {
  local folder="$1" rule="$2"
  shift 2
  local file line text target resolved pattern shown
  while IFS= read -r file; do
    checked=$((checked + 1))
    while IFS=: read -r line text; do
      target="$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]([^>"]+)[>"].*/\1/' <<<"$text")"
      resolved="$(resolve "$file" "$target")"
      for pattern in "$@"; do
        # shellcheck disable=SC2254
        case "$resolved" in
          $pattern)
            shown="$(sed -E 's/^[[:space:]]+//' <<<"$text")"
            [ "$resolved" = "$target" ] || shown="$shown (= $resolved)"
            echo "layering: $file:$line: $shown" >&2
            echo "  $rule" >&2
            offences=$((offences + 1))
            break
            ;;
        esac
      done
    done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]' "$file" || true)
  done < <(find "$folder" -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.inl' -o -name '*.c' \
    -o -name '*.cpp' -o -name '*.rc' \) | sort)
}

check framework \
  "framework/ is below every program: it must not include shell/, portal/, player/, updater/ or alarm/." \
  'shell/*' 'portal/*' 'player/*' 'updater/*' 'alarm/*'

helpers_rule="the shared helpers (shell/common, shell/net, shell/zip) must not include a client window"
helpers_rule+=" (a file directly in shell/, or under portal/) nor another program's files:"
helpers_rule+=" pass what they need as a parameter or a small interface."
for helpers in shell/common shell/net shell/zip; do
  check "$helpers" "$helpers_rule" 'shell/+([!/])' 'portal/*' 'player/*' 'updater/*' 'alarm/*'
done

if [ "$offences" -gt 0 ]; then
  echo "layering: $offences include(s) against the layering rules (see above)" >&2
  exit 1
fi
echo "layering: $checked files checked, the include rules hold"
