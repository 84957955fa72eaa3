#!/usr/bin/env bash
# Prints, side by side in one run on the same 256 MiB file, the wall time of
# CFileMd5 under Wine against Linux md5sum, with the ratio, and the figures
# that tell where the difference goes: the MD5 core built natively, the same
# core under Wine on data already in memory, and the message-queue checks
# (once per 64-byte block as first designed, against once per 1 MiB now).
# A benchmark, never a test: it prints figures and fails no build.
# Usage: benchmarks/md5_bench.sh [size-in-MiB]   (default 256)
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/../scripts/env.sh"
. "$here/../scripts/services.sh"

size_mib="${1:-256}"
build="$VEL_BUILD/x86_64"
work="$VEL_BUILD/bench-md5"
mkdir -p "$work"
bench_exe="$build/tests/md5_bench.exe"

if [ ! -f "$build/CMakeCache.txt" ]; then bash "$VEL_ROOT/scripts/build.sh" x86_64 >/dev/null; fi
cmake --build "$build" --target md5_bench -j "$(nproc)" >/dev/null || { echo "md5_bench: build failed"; exit 0; }
[ -d "$WINEPREFIX" ] || bash "$VEL_ROOT/scripts/prepare-wineprefix.sh" >/dev/null

native="$work/md5_native"
g++ -O3 -std=c++17 -I"$VEL_ROOT" "$here/md5_native.cpp" "$VEL_ROOT/shell/common/Md5Context.cpp" -o "$native" \
  || native=""

data="$work/data-${size_mib}m.bin"
if [ ! -f "$data" ] || [ "$(stat -c %s "$data")" -ne $((size_mib * 1024 * 1024)) ]; then
  head -c "$((size_mib * 1024 * 1024))" /dev/urandom >"$data"
fi
cat "$data" >/dev/null  # every contender reads from the page cache

now() { date +%s.%N; }
calc() { awk "BEGIN { printf \"%.4f\", $1 }"; }
min() { awk -v a="$1" -v b="$2" 'BEGIN { print (a < b ? a : b) }'; }
wall() { local s e; s=$(now); "$@" >/dev/null 2>&1; e=$(now); calc "$e - $s"; }

trap 'stop_wineserver' EXIT
start_wineserver
win_data="Z:${data//\//\\}"
# One warm-up start so that the timed starts find Wine's services running.
/usr/lib/wine/wine64 "$bench_exe" "$win_data" peek >/dev/null 2>&1

md5sum_digest=$(md5sum "$data" | cut -d' ' -f1)
md5sum_s=$(wall md5sum "$data")
md5sum_s2=$(wall md5sum "$data")
md5sum_s=$(min "$md5sum_s" "$md5sum_s2")

# CFileMd5: the whole process (Wine start included), then the digest alone.
cfile_wall=$(wall /usr/lib/wine/wine64 "$bench_exe" "$win_data" cfilemd5)
cfile_wall2=$(wall /usr/lib/wine/wine64 "$bench_exe" "$win_data" cfilemd5)
cfile_wall=$(min "$cfile_wall" "$cfile_wall2")
modes="cfilemd5 memory read stream-64 peek"
# The first design takes minutes on this file; MD5_BENCH_SKIP_SLOW=1 leaves it out.
[ "${MD5_BENCH_SKIP_SLOW:-0}" = 1 ] || modes="$modes per-block"
results=$(/usr/lib/wine/wine64 "$bench_exe" "$win_data" $modes 2>/dev/null | tr -d '\r')
field() { echo "$results" | awk -v m="$1" -v f="$2" '$1 == m { print $f }'; }

native_s=""; native_digest=""
if [ -n "$native" ]; then read -r native_s native_digest < <("$native" "$data"); fi

ratio() { awk -v t="$1" -v r="$md5sum_s" 'BEGIN { printf "%.2f", t / r }'; }
mibs() { awk -v t="$1" -v m="$size_mib" 'BEGIN { printf "%.0f", m / t }'; }
row() {  # name seconds digest
  local ok="same digest"
  [ "$3" = "$md5sum_digest" ] || ok="DIGEST DIFFERS: $3"
  printf '%-46s %8.3f s %6s MiB/s %6sx  %s\n' "$1" "$2" "$(mibs "$2")" "$(ratio "$2")" "$ok"
}

echo "MD5 of a ${size_mib} MiB file (page cache warm); ratio = time / md5sum time"
printf '%-46s %10s %12s %7s\n' "contender" "wall" "speed" "ratio"
row "md5sum (Linux)" "$md5sum_s" "$md5sum_digest"
row "CFileMd5 under Wine, whole process" "$cfile_wall" "$(field cfilemd5 3)"
row "CFileMd5 under Wine, digest alone" "$(field cfilemd5 2)" "$(field cfilemd5 3)"
[ -n "$native_s" ] && row "MD5 core, native Linux build (g++ -O3)" "$native_s" "$native_digest"
row "MD5 core under Wine, data in memory" "$(field memory 2)" "$(field memory 3)"
row "64-byte stream reads, no queue checks" "$(field stream-64 2)" "$(field stream-64 3)"
[ -n "$(field per-block 2)" ] && row "first design: 64-byte stream + queue per block" "$(field per-block 2)" "$(field per-block 3)"
read_s=$(field read 2)
echo
echo "Reading the file alone under Wine (1 MiB ReadFile pieces): ${read_s} s"
peek_us=$(field peek 3 | sed 's/per-call-us=//')
blocks=$((size_mib * 1024 * 1024 / 64))
echo
echo "PeekMessageW on an empty queue under Wine: ${peek_us} us per call"
echo "  per 64-byte block: $blocks calls = $(calc "$blocks * $peek_us / 1000000") s for this file"
echo "  per 1 MiB slice (CFileMd5 now): $((blocks / 16384)) calls = $(calc "$blocks / 16384 * $peek_us / 1000000") s"
exit 0
