#!/usr/bin/env bash
# Fails when an include points against the dependency arrows that STYLE.md
# draws (programs -> their folders -> shared helpers -> framework -> Win32):
#   1. framework/ includes no program (shell/, portal/, player/, updater/,
#      alarm/);
#   2. the shared helpers (shell/common, shell/net, shell/zip) include no
#      window of a program: nothing of the programs but each other;
#   3. the browser host (portal/browser) knows no client window: of the
#      programs it includes only the shared helpers;
#   4. the player, the updater and the alarm clock include another
#      program's folders only for what they share: the shared helpers and
#      the browser host;
#   5. the client's shell/ and portal/ reach each other's windows only
#      through what the frame owns: a portal/ folder includes of shell/ only
#      the helpers and shell/host; a shell/ folder other than the frame
#      (shell/mainwnd) and the application object (shell/app) includes of
#      portal/ only the browser host and the machine identity. The client
#      includes nothing of the other programs.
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

# Folders under a root that hold sources, by name (none when the root is
# missing).
subfolders() {
  local parent="$1" dir
  [ -d "$parent" ] || return 0
  for dir in "$parent"/*/; do
    [ -d "$dir" ] && basename "$dir"
  done
}

# Includes a shared helper may not make: any program file but the helpers.
not_helpers=('shell/+([!/])' 'shell/!(common|net|zip)/*' 'portal/*' 'player/*' 'updater/*' 'alarm/*')

[ -d framework ] && check framework \
  "1. framework/ is below every program: it must not include shell/, portal/, player/, updater/ or alarm/." \
  'shell/*' 'portal/*' 'player/*' 'updater/*' 'alarm/*'

for helpers in shell/common shell/net shell/zip; do
  [ -d "$helpers" ] && check "$helpers" \
    "2. the shared helpers (shell/common, shell/net, shell/zip) include no window of a program: pass what they need as a parameter or a small interface." \
    "${not_helpers[@]}"
done

[ -d portal/browser ] && check portal/browser \
  "3. the browser host (portal/browser) knows no client window: of the programs it includes only the shared helpers; its owner hears from it through IBrowserHostEvents." \
  'shell/+([!/])' 'shell/!(common|net|zip)/*' 'portal/!(browser)/*' 'player/*' 'updater/*' 'alarm/*'

for program in player updater alarm; do
  others=()
  for other in player updater alarm; do
    [ "$other" = "$program" ] || others+=("$other/*")
  done
  [ -d "$program" ] && check "$program" \
    "4. $program/ includes of the other programs only what they share: the shared helpers (shell/common, shell/net, shell/zip) and the browser host (portal/browser)." \
    'shell/+([!/])' 'shell/!(common|net|zip)/*' 'portal/+([!/])' 'portal/!(browser)/*' "${others[@]}"
done

for folder in $(subfolders portal); do
  [ "$folder" = browser ] && continue
  check "portal/$folder" \
    "5. portal/ reaches the shell's windows only through what the frame owns: of shell/ it includes only the shared helpers and shell/host." \
    'shell/+([!/])' 'shell/!(common|net|zip|host)/*' 'player/*' 'updater/*' 'alarm/*'
done
for folder in $(subfolders shell); do
  case "$folder" in common | net | zip) continue ;; esac
  if [ "$folder" = mainwnd ] || [ "$folder" = app ]; then
    check "shell/$folder" \
      "5. the client includes nothing of the other programs (player/, updater/, alarm/): it speaks to them by command line and copy-data." \
      'player/*' 'updater/*' 'alarm/*'
  else
    check "shell/$folder" \
      "5. shell/ reaches the portal's windows only through the frame (shell/mainwnd) and the application object (shell/app): of portal/ it includes only the browser host and the machine identity." \
      'portal/+([!/])' 'portal/!(browser|identity)/*' 'player/*' 'updater/*' 'alarm/*'
  fi
done

if [ "$offences" -gt 0 ]; then
  echo "layering: $offences include(s) against the layering rules (see above)" >&2
  exit 1
fi
echo "layering: $checked files checked, the include rules hold"
