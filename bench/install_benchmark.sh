#!/usr/bin/env bash
# Install benchmark (not a test). For generated payloads of ~20 MB and
# ~200 MB in 2,000 files, and ~20 MB in 9,999 files (with the executable, the
# most entries an archive may hold, so that the cost per file shows on its
# own), under one Wine prefix, prints side by side the wall time of three
# programs that each put the same tree into a fresh folder:
#   - "VidlarkSetup.exe --silent --dir FOLDER": the whole silent install
#     (read the archive, stage the executable for its check, write the files
#     into the installation folder, copy itself there, manifests,
#     registrations, shortcuts, entry, remove the temporary folder);
#   - a plain recursive CopyFileW copy of the tree by a small program;
#   - a peer installer built with makensis from the same tree (amd64-unicode,
#     no compression, like our archive), run as "/S /D=FOLDER";
# then of two programs that each remove that installation again:
#   - our uninstall, "--uninstall --from-temp --dir FOLDER --silent", run from
#     a copy of the installed setup program beside the folder (the copy the
#     installed program makes of itself is made outside the timing);
#   - the peer's own uninstaller (WriteUninstaller), run in place as
#     "/S _?=FOLDER", which likewise skips its copy of itself;
# and the ratios setup/copy (target: within 1.3x), setup/peer and
# uninstall/peer uninstall (targets: within 1.0x), plus the most private
# memory the setup process held for 20 MB against 200 MB in 2,000 files
# (target: flat within 4 MiB). Times are medians of ROUNDS runs (default 3)
# after one warm-up run each; every run writes into a fresh folder, removed
# after it outside the timing.
#
#   bench/install_benchmark.sh [WORK_FOLDER]        default: <repo>/build-install-bench
#
# The payloads hold the stand-in Vidlark.exe (the install refuses another
# product's executable) and the generated files of bench/make_payload.py.
# The prefix has both runtimes registered as their installers register them,
# so the install downloads nothing, and runs on a virtual display of its own
# with its desktop held open (bench/hold_desktop.cpp).
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
work=$(mkdir -p "${1:-$repo/build-install-bench}" && cd "${1:-$repo/build-install-bench}" && pwd)
rounds=${ROUNDS:-3}
# "MB FILES" per payload; the first two are compared for memory.
cases=("20 2000" "200 2000" "20 9999")

log() { echo "== $*" >&2; }
windows_path() { local path=${1//\//\\}; echo "Z:$path"; }

for tool in makensis cmake python3 wine Xvfb; do
  command -v "$tool" >/dev/null || { echo "$tool is missing: run scripts/setup.sh" >&2; exit 1; }
done

log "building the helper programs"
cmake -S "$repo/bench" -B "$work/tools" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/mingw-w64-x86_64.cmake" >/dev/null
cmake --build "$work/tools" >/dev/null

log "generating payloads"
for case in "${cases[@]}"; do
  read -r size count <<<"$case"
  python3 "$repo/bench/make_payload.py" "$work/payload-${size}mb-$count" "$size" "$count"
done

# One build folder, pointed at each payload in turn: only the packing, the
# resource and the link are redone. The stand-in application comes first, so
# that each payload carries a Vidlark.exe with the product's version resource.
log "building the stand-in application"
cmake -S "$repo" -B "$work/setup" -G Ninja -DVIDLARK_BUILD_TESTS=OFF \
  -DVIDLARK_PAYLOAD_DIR="$work/payload-20mb-2000" >/dev/null
cmake --build "$work/setup" --target Vidlark >/dev/null
standin=$(find "$work/setup/app" -maxdepth 1 -name Vidlark.exe | head -n 1)
for case in "${cases[@]}"; do
  read -r size count <<<"$case"
  cmp -s "$standin" "$work/payload-${size}mb-$count/Vidlark.exe" || cp "$standin" "$work/payload-${size}mb-$count/Vidlark.exe"
done
for case in "${cases[@]}"; do
  read -r size count <<<"$case"
  name=${size}mb-$count
  log "building the setup program with the ${size} MB payload in $count files"
  cmake -S "$repo" -B "$work/setup" -G Ninja -DVIDLARK_BUILD_TESTS=OFF \
    -DVIDLARK_PAYLOAD_DIR="$work/payload-$name" >/dev/null
  cmake --build "$work/setup" --target VidlarkSetup >/dev/null
  cp "$work/setup/VidlarkSetup.exe" "$work/VidlarkSetup-$name.exe"

  log "building the peer installer with the ${size} MB payload in $count files"
  # Run in place, its uninstaller cannot remove itself: that one file is left
  # to the clean-up after the timing.
  cat >"$work/peer-$name.nsi" <<EOF
Target amd64-unicode
SetCompress off
Name "Peer"
OutFile "$work/peer-$name.exe"
RequestExecutionLevel user
InstallDir "\$LOCALAPPDATA\\Peer"
SilentInstall silent
Section
  SetOutPath "\$INSTDIR"
  File /r "$work/payload-$name/*"
  WriteUninstaller "\$INSTDIR\\peer-uninstall.exe"
SectionEnd
Section "Uninstall"
  RMDir /r "\$INSTDIR"
SectionEnd
EOF
  makensis -V1 "$work/peer-$name.nsi" >/dev/null
done

export VIDLARK_WINEPREFIX="$work/wine-prefix"
wine_run() { "$repo/tools/wine-run.sh" "$@" | tr -d '\r'; }
measured() { wine_run "$work/tools/run_measured.exe" "$@"; }
field() { sed -n "s/.*\b$1=\([0-9]*\).*/\1/p" <<<"$2"; }
median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

log "preparing the Wine prefix"
# A display and a desktop held for the whole run, as a logged-in Windows
# session has them: headless, or once its last window has gone, Wine starts
# its desktop process again for the next program that needs one (the setup
# program's COM apartment does), some 200 ms that no Windows machine spends.
prefix=$VIDLARK_WINEPREFIX
source "$repo/scripts/virtual_display.sh"
wine_run cmd /c exit >/dev/null 2>&1 || true
exec {hold_desktop}> >(wine_run "$work/tools/hold_desktop.exe")
wine_run reg add 'HKLM\SOFTWARE\dotnet\Setup\InstalledVersions\x64\sharedfx\Microsoft.WindowsDesktop.App' \
  /v 10.0.12 /t REG_DWORD /d 1 /f >/dev/null
wine_run reg add 'HKCU\Software\Microsoft\EdgeUpdate\Clients\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}' \
  /v pv /t REG_SZ /d 143.0.3650.80 /f >/dev/null
targets="$VIDLARK_WINEPREFIX/drive_c/bench"
rm -rf "$targets"
mkdir -p "$targets"

# Runs one method on the folder NAME and sets elapsed_ms and peak_bytes. An
# install leaves the folder for the uninstall of the same kind run next; the
# copy and the uninstalls remove whatever is left after them.
run_once() {
  local method=$1 payload=$2 name=$3 folder line files
  folder="C:\\bench\\$name"
  case $method in
    setup) line=$(measured "$(windows_path "$work/VidlarkSetup-$payload.exe")" --silent --dir "$folder") ;;
    copy) line=$(measured "$(windows_path "$work/tools/copy_tree.exe")" "$(windows_path "$work/payload-$payload")" \
      "$folder") ;;
    peer) line=$(measured "$(windows_path "$work/peer-$payload.exe")" /S "/D=$folder") ;;
    setup-uninstall)
      cp "$targets/$name/VidlarkSetup.exe" "$targets/$name-uninstaller.exe"
      line=$(measured "C:\\bench\\$name-uninstaller.exe" --uninstall --from-temp --dir "$folder" --silent) ;;
    peer-uninstall) line=$(measured "$folder\\peer-uninstall.exe" /S "_?=$folder") ;;
  esac
  # An uninstall may take the folder itself.
  files=$( (find "$targets/$name" -type f 2>/dev/null || true) | wc -l)
  case $method in
    *-uninstall) [ "$(field exit "$line")" = 0 ] && [ "$files" -le 1 ] ;;
    *) [ "$(field exit "$line")" = 0 ] && [ "$files" -gt "${payload##*-}" ] ;;
  esac || {
    echo "$method failed for the $payload payload ($files files there): $line" >&2
    exit 1
  }
  case $method in
    setup | peer) ;;
    *) rm -rf "${targets:?}/$name" "$targets/$name-uninstaller.exe" ;;
  esac
  elapsed_ms=$(field elapsed_ms "$line")
  peak_bytes=$(field max_peak_pagefile_bytes "$line")
}

results=()
for case in "${cases[@]}"; do
  read -r size count <<<"$case"
  payload=${size}mb-$count
  log "measuring the ${size} MB payload in $count files (${rounds} rounds)"
  for method in setup setup-uninstall copy peer peer-uninstall; do
    run_once "$method" "$payload" "warm-${method%-uninstall}"
  done
  setup_ms=() copy_ms=() peer_ms=() setup_un_ms=() peer_un_ms=() peak=()
  # Interleaved, so that a slow spell of the machine touches all of them.
  for ((round = 1; round <= rounds; round++)); do
    run_once setup "$payload" "setup-$round"
    setup_ms+=("$elapsed_ms") peak+=("$peak_bytes")
    run_once setup-uninstall "$payload" "setup-$round"
    setup_un_ms+=("$elapsed_ms")
    run_once copy "$payload" "copy-$round"
    copy_ms+=("$elapsed_ms")
    run_once peer "$payload" "peer-$round"
    peer_ms+=("$elapsed_ms")
    run_once peer-uninstall "$payload" "peer-$round"
    peer_un_ms+=("$elapsed_ms")
  done
  results+=("$size $count $(median "${setup_ms[@]}") $(median "${copy_ms[@]}") $(median "${peer_ms[@]}") \
$(median "${setup_un_ms[@]}") $(median "${peer_un_ms[@]}") $(printf '%s\n' "${peak[@]}" | sort -n | tail -n 1)")
done
# The installations' registrations stay in this prefix only; its files went
# with each folder.

echo
printf '%-8s %-6s %-9s %-8s %-8s %-11s %-11s %-9s %-9s %-10s %s\n' payload files "setup ms" "copy ms" "peer ms" \
  "setup/copy" "setup/peer" "unins ms" "peer un" "unins/peer" "setup peak private MiB"
for row in "${results[@]}"; do
  read -r size count setup copy peer setup_un peer_un bytes <<<"$row"
  awk -v size="$size" -v files="$((count + 1))" -v setup="$setup" -v copy="$copy" -v peer="$peer" \
    -v setup_un="$setup_un" -v peer_un="$peer_un" -v bytes="$bytes" 'BEGIN {
      printf "%-8s %-6d %-9d %-8d %-8d %-11.2f %-11.2f %-9d %-9d %-10.2f %.1f\n", size " MB", files, setup, copy,
        peer, setup / copy, setup / peer, setup_un, peer_un, setup_un / peer_un, bytes / 1048576 }'
done
read -r _ _ _ _ _ _ _ small_peak <<<"${results[0]}"
read -r _ _ _ _ _ _ _ large_peak <<<"${results[1]}"
echo
for row in "${results[@]}"; do
  read -r size count setup copy peer setup_un peer_un _ <<<"$row"
  awk -v name="$size MB in $((count + 1)) files" -v setup="$setup" -v copy="$copy" -v peer="$peer" \
    -v setup_un="$setup_un" -v peer_un="$peer_un" 'BEGIN {
    printf "%s: setup/copy %.2f (target: within 1.3) %s; setup/peer %.2f (target: within 1.0) %s; " \
      "uninstall/peer %.2f (target: within 1.0) %s\n", name, setup / copy, setup / copy <= 1.3 ? "met" : "MISSED",
      setup / peer, setup / peer <= 1.0 ? "met" : "MISSED", setup_un / peer_un,
      setup_un / peer_un <= 1.0 ? "met" : "MISSED" }'
done
awk -v a="$small_peak" -v b="$large_peak" 'BEGIN {
  growth = (b - a) / 1048576
  printf "peak private growth from 20 MB to 200 MB: %.1f MiB (target: within 4 MiB) %s\n", growth,
    growth <= 4 ? "met" : "MISSED" }'
