#!/usr/bin/env bash
# Extraction benchmark: CUnzipTask::ExtractAll under Wine against Linux's
# `unzip -o`, on the same ~100 MiB archive of mixed files, side by side; then
# the part of the gap that is Wine's own cost per file (empty files made
# through CreateFileW under Wine against open/close natively).
# Prints figures only; never fails a build and is not run by ctest.
# Usage: benchmarks/unzip_bench.sh [runs]   (default 3; the best run counts)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/../scripts/env.sh"
. "$here/../scripts/services.sh"
runs="${1:-3}"

bash "$here/../scripts/build.sh" x86_64 >/dev/null
bash "$here/../scripts/prepare-wineprefix.sh" >/dev/null
bench_exe="$VEL_BUILD/x86_64/benchmarks/unzip_bench.exe"
work="$VEL_BUILD/bench/unzip"
mkdir -p "$work"

# The archive is made once and kept (its content is deterministic).
archive="$work/mixed.zip"
if [ ! -f "$archive" ]; then
  echo "unzip_bench: making the archive (once)..."
  rm -rf "$work/tree"
  /usr/bin/python3 "$here/make_bench_tree.py" "$work/tree"
  (cd "$work/tree" && zip -q -r "$archive" .)
  rm -rf "$work/tree"
fi
native_files="$work/create_files"
if [ ! -x "$native_files" ] || [ "$here/create_files.c" -nt "$native_files" ]; then
  cc -O2 -o "$native_files" "$here/create_files.c"
fi

entries=$(unzip -Z1 "$archive" | wc -l)
files=$(unzip -Z1 "$archive" | grep -vc '/$')
archive_mib=$(( $(stat -c %s "$archive") / 1048576 ))
content_mib=$(unzip -Zt "$archive" | awk '{print int($3 / 1048576)}')

wine_path() { printf 'Z:%s' "$1" | tr / '\\'; }
best() { sort -n | head -1; }
now_ms() { date +%s%N | awk '{printf "%.1f", $1 / 1e6}'; }
wine_bench() { /usr/lib/wine/wine64 "$bench_exe" "$@" | tr -d '\r'; }
fresh() { rm -rf "$out"; sync; }

wine_env
start_wineserver || true   # one may already be running for this prefix
trap stop_wineserver EXIT

out="$work/out"
declare -a unzip_ms wine_ms wine_empty native_empty wine_files native_files_ms
for run in $(seq 0 "$runs"); do   # run 0 warms the caches and is not counted
  fresh; mkdir -p "$out"
  t0=$(now_ms); unzip -o -q "$archive" -d "$out"; t1=$(now_ms)
  u=$(awk -v a="$t0" -v b="$t1" 'BEGIN{printf "%.1f", b - a}')
  fresh; mkdir -p "$out"; w=$(wine_bench extract "$(wine_path "$archive")" "$(wine_path "$out")")
  fresh; we=$(wine_bench create "$(wine_path "$out")" "$files")
  fresh; ne=$("$native_files" create "$out" "$files")
  fresh; wf=$(wine_bench files "$(wine_path "$out")" "$files")
  fresh; nf=$("$native_files" files "$out" "$files")
  if [ "$run" -gt 0 ]; then
    unzip_ms+=("$u"); wine_ms+=("$w"); wine_empty+=("$we"); native_empty+=("$ne")
    wine_files+=("$wf"); native_files_ms+=("$nf")
  fi
done
fresh

u=$(printf '%s\n' "${unzip_ms[@]}" | best)
w=$(printf '%s\n' "${wine_ms[@]}" | best)
we=$(printf '%s\n' "${wine_empty[@]}" | best)
ne=$(printf '%s\n' "${native_empty[@]}" | best)
wf=$(printf '%s\n' "${wine_files[@]}" | best)
nf=$(printf '%s\n' "${native_files_ms[@]}" | best)

echo "archive: $archive_mib MiB, $content_mib MiB unpacked, $entries entries ($files files); best of $runs runs"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) CPUs"
printf '%-52s %10s %10s %8s\n' "" "Wine ms" "Linux ms" "ratio"
row() { awk -v n="$1" -v w="$2" -v l="$3" 'BEGIN{printf "%-52s %10.1f %10.1f %7.2fx\n", n, w, l, w / l}'; }
row "ExtractAll vs unzip -o (goal: within 1.5x)" "$w" "$u"
row "$files empty files (create, close)" "$we" "$ne"
row "$files files (create, 4 KiB write, set time, close)" "$wf" "$nf"
awk -v u="$u" -v w="$w" -v we="$we" -v ne="$ne" -v wf="$wf" -v nf="$nf" -v n="$files" 'BEGIN{
  gap = w - u
  printf "gap ExtractAll - unzip: %.1f ms\n", gap
  printf "Wine per-file cost: %.0f us per empty file, %.0f us per written file\n", (we - ne) / n * 1000, (wf - nf) / n * 1000
  if (gap > 0) printf "share of the gap that is Wine per-file cost: %.0f%% (empty files), %.0f%% (written files)\n", (we - ne) / gap * 100, (wf - nf) / gap * 100
}'
