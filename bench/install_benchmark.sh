#!/usr/bin/env bash
# Install benchmark (not a test). For a generated ~20 MB and ~200 MB payload
# of 2,000 files each, under one Wine prefix, prints side by side the wall
# time of three programs that each put the same tree into a fresh folder:
#   - "VidlarkSetup.exe --silent --dir FOLDER": the whole silent install
#     (extract into its temporary folder, copy into the installation folder,
#     manifests, registrations, shortcuts, entry, remove the temporary folder);
#   - a plain recursive CopyFileW copy of the tree by a small program;
#   - a peer installer built with makensis from the same tree (amd64-unicode,
#     no compression, like our archive), run as "/S /D=FOLDER";
# and the ratios setup/copy (target: within 2.2x) and setup/peer (target:
# within 2.0x), plus the most private memory the setup process held for
# 20 MB against 200 MB (target: flat within 4 MiB). Times are medians of
# ROUNDS runs (default 3) after one warm-up run each; every run writes into a
# fresh folder, removed after it outside the timing.
#
#   bench/install_benchmark.sh [WORK_FOLDER]        default: <repo>/build-install-bench
#
# The payloads hold the stand-in Vidlark.exe (the install refuses another
# product's executable) and the generated files of bench/make_payload.py.
# The prefix has both runtimes registered as their installers register them,
# so the install downloads nothing.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
work=$(mkdir -p "${1:-$repo/build-install-bench}" && cd "${1:-$repo/build-install-bench}" && pwd)
rounds=${ROUNDS:-3}
sizes=(20 200)
file_count=2000

log() { echo "== $*" >&2; }
windows_path() { local path=${1//\//\\}; echo "Z:$path"; }

for tool in makensis cmake python3 wine; do
  command -v "$tool" >/dev/null || { echo "$tool is missing: run scripts/setup.sh" >&2; exit 1; }
done

log "building the helper programs"
cmake -S "$repo/bench" -B "$work/tools" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/mingw-w64-x86_64.cmake" >/dev/null
cmake --build "$work/tools" >/dev/null

log "generating payloads"
for size in "${sizes[@]}"; do
  python3 "$repo/bench/make_payload.py" "$work/payload-${size}mb" "$size" "$file_count"
done

# One build folder, pointed at each payload in turn: only the packing, the
# resource and the link are redone. The stand-in application comes first, so
# that each payload carries a Vidlark.exe with the product's version resource.
log "building the stand-in application"
cmake -S "$repo" -B "$work/setup" -G Ninja -DVIDLARK_BUILD_TESTS=OFF -DVIDLARK_PAYLOAD_DIR="$work/payload-20mb" \
  >/dev/null
cmake --build "$work/setup" --target Vidlark >/dev/null
standin=$(find "$work/setup/app" -maxdepth 1 -name Vidlark.exe | head -n 1)
for size in "${sizes[@]}"; do
  cmp -s "$standin" "$work/payload-${size}mb/Vidlark.exe" || cp "$standin" "$work/payload-${size}mb/Vidlark.exe"
done
for size in "${sizes[@]}"; do
  log "building the setup program with the ${size} MB payload"
  cmake -S "$repo" -B "$work/setup" -G Ninja -DVIDLARK_BUILD_TESTS=OFF \
    -DVIDLARK_PAYLOAD_DIR="$work/payload-${size}mb" >/dev/null
  cmake --build "$work/setup" --target VidlarkSetup >/dev/null
  cp "$work/setup/VidlarkSetup.exe" "$work/VidlarkSetup-${size}mb.exe"

  log "building the peer installer with the ${size} MB payload"
  cat >"$work/peer-${size}mb.nsi" <<EOF
Target amd64-unicode
SetCompress off
Name "Peer"
OutFile "$work/peer-${size}mb.exe"
RequestExecutionLevel user
InstallDir "\$LOCALAPPDATA\\Peer"
SilentInstall silent
Section
  SetOutPath "\$INSTDIR"
  File /r "$work/payload-${size}mb/*"
SectionEnd
EOF
  makensis -V1 "$work/peer-${size}mb.nsi" >/dev/null
done

export VIDLARK_WINEPREFIX="$work/wine-prefix"
wine_run() { "$repo/tools/wine-run.sh" "$@" | tr -d '\r'; }
measured() { wine_run "$work/tools/run_measured.exe" "$@"; }
field() { sed -n "s/.*\b$1=\([0-9]*\).*/\1/p" <<<"$2"; }
median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

log "preparing the Wine prefix"
wine_run cmd /c exit >/dev/null 2>&1 || true
wine_run reg add 'HKLM\SOFTWARE\dotnet\Setup\InstalledVersions\x64\sharedfx\Microsoft.WindowsDesktop.App' \
  /v 10.0.12 /t REG_DWORD /d 1 /f >/dev/null
wine_run reg add 'HKCU\Software\Microsoft\EdgeUpdate\Clients\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}' \
  /v pv /t REG_SZ /d 143.0.3650.80 /f >/dev/null
targets="$VIDLARK_WINEPREFIX/drive_c/bench"
rm -rf "$targets"
mkdir -p "$targets"

# Runs one method into a fresh folder; sets elapsed_ms and peak_bytes and
# removes the folder afterwards.
run_once() {
  local method=$1 size=$2 name=$3 folder line
  folder="C:\\bench\\$name"
  case $method in
    setup) line=$(measured "$(windows_path "$work/VidlarkSetup-${size}mb.exe")" --silent --dir "$folder") ;;
    copy) line=$(measured "$(windows_path "$work/tools/copy_tree.exe")" "$(windows_path "$work/payload-${size}mb")" \
      "$folder") ;;
    peer) line=$(measured "$(windows_path "$work/peer-${size}mb.exe")" /S "/D=$folder") ;;
  esac
  local files
  files=$(find "$targets/$name" -type f | wc -l)
  if [ "$(field exit "$line")" != 0 ] || [ "$files" -lt "$((file_count + 1))" ]; then
    echo "$method failed for the ${size} MB payload ($files files): $line" >&2
    exit 1
  fi
  rm -rf "${targets:?}/$name"
  elapsed_ms=$(field elapsed_ms "$line")
  peak_bytes=$(field max_peak_pagefile_bytes "$line")
}

results=()
for size in "${sizes[@]}"; do
  log "measuring the ${size} MB payload (${rounds} rounds)"
  for method in setup copy peer; do
    run_once "$method" "$size" "warm-$method"
  done
  setup_ms=() copy_ms=() peer_ms=() peak=()
  # Interleaved, so that a slow spell of the machine touches all three.
  for ((round = 1; round <= rounds; round++)); do
    run_once setup "$size" "setup-$round"
    setup_ms+=("$elapsed_ms") peak+=("$peak_bytes")
    run_once copy "$size" "copy-$round"
    copy_ms+=("$elapsed_ms")
    run_once peer "$size" "peer-$round"
    peer_ms+=("$elapsed_ms")
  done
  results+=("$size $(median "${setup_ms[@]}") $(median "${copy_ms[@]}") $(median "${peer_ms[@]}") \
$(printf '%s\n' "${peak[@]}" | sort -n | tail -n 1)")
done
# The installations' registrations stay in this prefix only; its files went
# with each folder.

echo
printf '%-8s %-6s %-9s %-8s %-8s %-11s %-11s %s\n' payload files "setup ms" "copy ms" "peer ms" "setup/copy" \
  "setup/peer" "setup peak private MiB"
for row in "${results[@]}"; do
  read -r size setup copy peer bytes <<<"$row"
  awk -v size="$size" -v files="$((file_count + 1))" -v setup="$setup" -v copy="$copy" -v peer="$peer" \
    -v bytes="$bytes" 'BEGIN {
      printf "%-8s %-6d %-9d %-8d %-8d %-11.2f %-11.2f %.1f\n", size " MB", files, setup, copy, peer,
        setup / copy, setup / peer, bytes / 1048576 }'
done
read -r _ _ _ _ small_peak <<<"${results[0]}"
read -r _ _ _ _ large_peak <<<"${results[1]}"
echo
for row in "${results[@]}"; do
  read -r size setup copy peer _ <<<"$row"
  awk -v size="$size" -v setup="$setup" -v copy="$copy" -v peer="$peer" 'BEGIN {
    printf "%s MB: setup/copy %.2f (target: within 2.2) %s; setup/peer %.2f (target: within 2.0) %s\n", size,
      setup / copy, setup / copy <= 2.2 ? "met" : "MISSED", setup / peer, setup / peer <= 2.0 ? "met" : "MISSED" }'
done
awk -v a="$small_peak" -v b="$large_peak" 'BEGIN {
  growth = (b - a) / 1048576
  printf "peak private growth from 20 MB to 200 MB: %.1f MiB (target: within 4 MiB) %s\n", growth,
    growth <= 4 ? "met" : "MISSED" }'
