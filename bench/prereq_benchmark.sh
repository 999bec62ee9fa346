#!/usr/bin/env bash
# Prerequisite benchmark (not a test). Side by side in one run, on one 200 MB
# file of random bytes:
#   - ComputeFileSha512 (timed inside a Wine process) vs sha512sum;
#   - DownloadFile from the local HTTPS test server (timed inside a Wine
#     process) vs curl of the same URL.
# Targets: hashing within 1.3x of sha512sum, download within 1.5x of curl.
# Times are medians of ROUNDS runs (default 3) after one warm-up each.
#
#   bench/prereq_benchmark.sh [WORK_FOLDER]        default: <repo>/build-bench
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
work=$(mkdir -p "${1:-$repo/build-bench}" && cd "${1:-$repo/build-bench}" && pwd)
rounds=${ROUNDS:-3}
port=${PORT:-47543}
export WINEPREFIX="$work/wine-prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

log() { echo "== $*" >&2; }
windows_path() { local path=${1//\//\\}; echo "Z:$path"; }
now_ms() { date +%s%3N; }
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

log "building the measuring program and the certificates"
cmake -S "$repo/bench" -B "$work/tools" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/mingw-w64-x86_64.cmake" >/dev/null
cmake --build "$work/tools" --target prereq_measure >/dev/null
bash "$repo/tools/make_test_certificates.sh" "$work/certs"
measure="$work/tools/prereq_measure.exe"

served="$work/served"
mkdir -p "$served"
if [ ! -f "$served/big.bin" ] || [ "$(stat -c %s "$served/big.bin")" -ne 209715200 ]; then
  log "making a 200 MB file"
  head -c 209715200 /dev/urandom > "$served/big.bin"
fi

[ -f "$WINEPREFIX/system.reg" ] || { wine wineboot -i >/dev/null 2>&1; wineserver -w; }
wineserver -p60 >/dev/null 2>&1 || true
python3 "$repo/tools/https_test_server.py" start "$served" "$port" "$work/certs"
trap 'python3 "$repo/tools/https_test_server.py" stop "$served"; wineserver -k 2>/dev/null || true' EXIT
# Trusting the authority needs a Windows helper; the measuring program's
# build has none, so the tests' helper is built on the side.
x86_64-w64-mingw32-g++-posix -O2 -municode -static -o "$work/tools/trust.exe" \
  "$repo/tools/prereq_fixtures/prereq_fixture.cpp" -ladvapi32 -lcrypt32
wine "$work/tools/trust.exe" --trust-ca "$(windows_path "$work/certs/ca.der")" >/dev/null 2>&1

url="https://127.0.0.1:$port/files/big.bin"
file_win=$(windows_path "$served/big.bin")
dest_win=$(windows_path "$work/download.bin")

hash_setup() { wine "$measure" hash "$file_win" 2>/dev/null | head -n 1 | tr -d '\r'; }
hash_host() { local s; s=$(now_ms); sha512sum "$served/big.bin" >/dev/null; echo $(( $(now_ms) - s )); }
get_setup() { wine "$measure" download "$url" "$dest_win" 2>/dev/null | head -n 1 | tr -d '\r'; }
get_host() { local s; s=$(now_ms); curl -s --cacert "$work/certs/ca.pem" -o "$work/download.bin" "$url"; echo $(( $(now_ms) - s )); }

log "checking that both sides agree"
expected=$(sha512sum "$served/big.bin" | cut -d' ' -f1 | tr a-f A-F)
actual=$(wine "$measure" hash "$file_win" 2>/dev/null | sed -n 2p | tr -d '\r')
[ "$expected" = "$actual" ] || { echo "digests differ: $actual" >&2; exit 1; }

for f in hash_setup hash_host get_setup get_host; do
  log "$f: warm-up and $rounds rounds"
  $f >/dev/null
  for _ in $(seq "$rounds"); do $f; done | median > "$work/$f.ms"
done
rm -f "$work/download.bin"

printf '%-28s %10s %10s %8s %8s\n' "200 MB" "setup ms" "host ms" "ratio" "target"
row() { awk -v n="$1" -v a="$(cat "$work/$2.ms")" -v b="$(cat "$work/$3.ms")" -v t="$4" \
  'BEGIN {printf "%-28s %10d %10d %8.2f %8s\n", n, a, b, a / b, t}'; }
row "SHA-512 vs sha512sum" hash_setup hash_host "1.3"
row "HTTPS download vs curl" get_setup get_host "1.5"
