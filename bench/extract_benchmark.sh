#!/usr/bin/env bash
# Extraction benchmark (not a test). Builds setup executables carrying a
# generated ~20 MB and ~200 MB payload of 2,000 files each and, under one Wine
# prefix, prints side by side:
#   - the wall time of "VidlarkSetup.exe --test-core-extract" (start, extract
#     into its temporary folder, self-test, remove the folder, exit);
#   - the wall time of a plain recursive CopyFileW copy of the same tree by a
#     small program (start, copy, remove the copy, exit), and its copy phase;
#   - the most private memory the setup process held (sampled; Wine has no
#     real peak counter).
# "copy ms" is the whole copy program, "copy-only" its copy phase without the
# removal; "setup/copy" compares like with like (both remove what they made).
# Also prints the size of the setup program less its payload archive.
# Times are medians of ROUNDS runs (default 3) after one warm-up run each.
#
#   bench/extract_benchmark.sh [WORK_FOLDER]        default: <repo>/build-bench
#
# BENCH_CMAKE_ARGS adds arguments to the setup build's configuration (use
# another WORK_FOLDER for them). The setup program is linked with 4096-byte
# file alignment; with the linker's default of 512 bytes Wine cannot map the
# image and reads it whole into private memory, payload included, before
# anything is extracted.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
work=$(mkdir -p "${1:-$repo/build-bench}" && cd "${1:-$repo/build-bench}" && pwd)
rounds=${ROUNDS:-3}
sizes=(20 200)
file_count=2000

log() { echo "== $*" >&2; }

windows_path() { local path=${1//\//\\}; echo "Z:$path"; }

log "generating payloads"
for size in "${sizes[@]}"; do
  python3 "$repo/bench/make_payload.py" "$work/payload-${size}mb" "$size" "$file_count"
done

log "building the helper programs"
cmake -S "$repo/bench" -B "$work/tools" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/mingw-w64-x86_64.cmake" >/dev/null
cmake --build "$work/tools" >/dev/null

# One build folder, pointed at each payload in turn: only the packing, the
# resource and the link are redone.
for size in "${sizes[@]}"; do
  log "building the setup program with the ${size} MB payload"
  # shellcheck disable=SC2086
  cmake -S "$repo" -B "$work/setup" -G Ninja -DVIDLARK_BUILD_TESTS=OFF \
    -DVIDLARK_PAYLOAD_DIR="$work/payload-${size}mb" ${BENCH_CMAKE_ARGS:-} >/dev/null
  cmake --build "$work/setup" --target VidlarkSetup >/dev/null
  cp "$work/setup/VidlarkSetup.exe" "$work/VidlarkSetup-${size}mb.exe"
  code_bytes=$(( $(stat -c %s "$work/setup/VidlarkSetup.exe") - $(stat -c %s "$work/setup/generated/payload.vlpak") ))
done

export VIDLARK_WINEPREFIX="$work/wine-prefix"
wine_run() { "$repo/tools/wine-run.sh" "$@" | tr -d '\r'; }
measured() { wine_run "$work/tools/run_measured.exe" "$@"; }
field() { sed -n "s/.*\b$1=\([0-9]*\).*/\1/p" <<<"$2"; }
median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

log "preparing the Wine prefix"
wine_run cmd /c exit >/dev/null 2>&1 || true

results=()
for size in "${sizes[@]}"; do
  setup_exe=$(windows_path "$work/VidlarkSetup-${size}mb.exe")
  copy_exe=$(windows_path "$work/tools/copy_tree.exe")
  source_folder=$(windows_path "$work/payload-${size}mb")
  log "measuring the ${size} MB payload (${rounds} rounds)"
  measured "$setup_exe" --test-core-extract >/dev/null
  measured "$copy_exe" "$source_folder" >/dev/null
  setup_ms=() copy_ms=() copy_only_ms=() private=()
  for ((round = 1; round <= rounds; round++)); do
    line=$(measured "$setup_exe" --test-core-extract)
    if [ "$(field exit "$line")" != 0 ]; then
      echo "the setup program failed: $line" >&2
      exit 1
    fi
    setup_ms+=("$(field elapsed_ms "$line")")
    # Under Wine only the sampled PeakPagefileUsage means anything (see
    # run_measured.cpp); on Windows PrivateUsage would be the one to read.
    private+=("$(field max_peak_pagefile_bytes "$line")")
    line=$(measured "$copy_exe" "$source_folder")
    copy_ms+=("$(field elapsed_ms "$line")")
    copy_only_ms+=("$(field copy_ms "$line")")
  done
  results+=("$size $(median "${setup_ms[@]}") $(median "${copy_ms[@]}") $(median "${copy_only_ms[@]}") \
$(printf '%s\n' "${private[@]}" | sort -n | tail -n 1)")
done

echo
printf '%-8s %-6s %-9s %-9s %-10s %-11s %s\n' payload files "setup ms" "copy ms" "copy-only" "setup/copy" \
  "setup peak private MiB"
for row in "${results[@]}"; do
  read -r size setup copy copy_only peak <<<"$row"
  awk -v size="$size" -v files="$((file_count + 1))" -v setup="$setup" -v copy="$copy" -v only="$copy_only" \
    -v peak="$peak" 'BEGIN {
      printf "%-8s %-6d %-9d %-9d %-10d %-11.2f %.1f\n", size " MB", files, setup, copy, only, setup / copy,
        peak / 1048576 }'
done
awk -v bytes="$code_bytes" 'BEGIN {
  printf "\nsetup program without its payload: %d bytes (%.2f MB; target for the finished product: 1.5 MB)\n",
    bytes, bytes / 1000000 }'
read -r _ _ _ _ small_peak <<<"${results[0]}"
read -r _ _ _ _ large_peak <<<"${results[1]}"
awk -v a="$small_peak" -v b="$large_peak" 'BEGIN {
  printf "\npeak private growth from 20 MB to 200 MB: %.1f MiB (target: within 4 MiB)\n", (b - a) / 1048576 }'
