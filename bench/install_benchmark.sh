#!/usr/bin/env bash
# Install benchmark (not a test). For generated payloads of random bytes
# (~20 MB and ~200 MB in 2,000 files, and ~20 MB in 9,999 files: with the
# executable, the most entries an archive may hold, so that the cost per file
# shows on its own) and a realistic one (~200 MB of real Windows PE files:
# Wine's own 64-bit libraries, the same files every run, see
# bench/make_payload.py), under one Wine prefix, prints side by side the size
# of each setup program and the wall time of the programs that each put the
# same tree into a fresh folder:
#   - "VidlarkSetup.exe --silent --dir FOLDER": the whole silent install
#     (read the archive, stage the executable for its check, write the files
#     into the installation folder, copy itself there, manifests,
#     registrations, shortcuts, entry, remove the temporary folder), built
#     twice: with the compressed archive (the default) and the stored one;
#   - a plain recursive CopyFileW copy of the tree by a small program;
#   - a peer installer built with makensis from the same tree
#     (amd64-unicode), three ways: stored ("SetCompress off"), "SetCompressor
#     zlib" and "SetCompressor /SOLID lzma", run as "/S /D=FOLDER";
# then of two programs that each remove an installation again:
#   - our uninstall, "--uninstall --from-temp --dir FOLDER --silent", run from
#     a copy of the installed setup program beside the folder (the copy the
#     installed program makes of itself is made outside the timing);
#   - the zlib peer's own uninstaller (WriteUninstaller), run in place as
#     "/S _?=FOLDER", which likewise skips its copy of itself;
# then, into a folder that already holds an installation made outside the
# timing, of a repair and an upgrade:
#   - our repair, the same compressed setup program run again with the same
#     folder, then our upgrade over it, a setup program built the same way
#     from the next version of the payload (bench/make_payload.py --upgrade:
#     a tenth of the files changed, one in two hundred gone);
#   - the zlib peer installing over its own earlier installation: the same
#     peer again, then the peer built from the next version;
# and the ratios against the targets: setup/copy within 1.3x; the stored
# setup against the stored peer and the compressed setup against the zlib
# peer, and the uninstall against the peer's, within 1.0x; the compressed
# setup within 5% of the stored one on the random payloads, which do not
# compress; on the PE payload the compressed setup program no larger than the
# zlib peer's; the repair and the upgrade within 1.3x our fresh install of
# the same payload and within 1.0x the peer's own repair and upgrade; and the
# most private memory the compressed setup held for 20 MB against 200 MB in
# 2,000 files, flat within 4 MiB. Times are medians
# of ROUNDS runs (default 3) after one warm-up run each; every run writes
# into a fresh folder, removed after it outside the timing.
#
# With BASELINE=REVISION, the setup program of that revision of this
# repository (built from the same payloads, in whatever form it packs them)
# is measured too, as "base", beside the others in the same rounds: the cost
# of a change, side by side with the build before it. Its repair and upgrade
# come too (a build whose repair compares every file with every other takes
# minutes at 2,000 files and half an hour at 10,000).
#
#   bench/install_benchmark.sh [WORK_FOLDER]        default: <repo>/build-install-bench
#   ROUNDS=1 PAYLOADS="20mb-2000 200mb-2000 pe-200mb" bench/install_benchmark.sh
#   BASELINE=0fddcee bench/install_benchmark.sh
#
# The payloads hold the stand-in Vidlark.exe (the install refuses another
# product's executable). The prefix has both runtimes registered as their
# installers register them, so the install downloads nothing, and runs on a
# virtual display of its own with its desktop held open
# (bench/hold_desktop.cpp).
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
work=$(mkdir -p "${1:-$repo/build-install-bench}" && cd "${1:-$repo/build-install-bench}" && pwd)
rounds=${ROUNDS:-3}
pe_source=/usr/lib/x86_64-linux-gnu/wine/x86_64-windows
# Payload folder names (PAYLOADS="..." measures some of them); the first two
# are compared for memory.
read -r -a payloads <<<"${PAYLOADS:-20mb-2000 200mb-2000 20mb-9999 pe-200mb}"
setups=(zlib stored)
baseline=${BASELINE:-}
peers=(stored zlib lzma)

log() { echo "== $*" >&2; }
windows_path() { local path=${1//\//\\}; echo "Z:$path"; }
file_count() { find "$work/payload-$1" -type f | wc -l; }

for tool in makensis cmake python3 wine Xvfb; do
  command -v "$tool" >/dev/null || { echo "$tool is missing: run scripts/setup.sh" >&2; exit 1; }
done

log "building the helper programs"
cmake -S "$repo/bench" -B "$work/tools" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/mingw-w64-x86_64.cmake" >/dev/null
cmake --build "$work/tools" >/dev/null

log "making the payloads"
for payload in "${payloads[@]}"; do
  case $payload in
    pe-*) python3 "$repo/bench/make_payload.py" --pe "$work/payload-$payload" "${payload//[^0-9]/}" "$pe_source" ;;
    *) python3 "$repo/bench/make_payload.py" "$work/payload-$payload" "${payload%%mb-*}" "${payload#*-}" ;;
  esac
  python3 "$repo/bench/make_payload.py" --upgrade "$work/payload-$payload-next" "$work/payload-$payload"
done

if [ -n "$baseline" ]; then
  log "unpacking $baseline"
  rm -rf "$work/baseline-source"
  mkdir -p "$work/baseline-source"
  git -C "$repo" archive "$baseline" | tar -x -C "$work/baseline-source"
fi

# One build folder, pointed at each payload in turn: only the packing, the
# resource and the link are redone. The stand-in application comes first, so
# that each payload carries a Vidlark.exe with the product's version resource.
declare -A build_ms
log "building the stand-in application"
cmake -S "$repo" -B "$work/setup" -G Ninja -DVIDLARK_BUILD_TESTS=OFF \
  -DVIDLARK_PAYLOAD_DIR="$work/payload-${payloads[0]}" >/dev/null
cmake --build "$work/setup" --target Vidlark >/dev/null
standin=$(find "$work/setup/app" -maxdepth 1 -name Vidlark.exe | head -n 1)
for payload in "${payloads[@]}"; do
  for folder in "$work/payload-$payload" "$work/payload-$payload-next"; do
    cmp -s "$standin" "$folder/Vidlark.exe" || cp "$standin" "$folder/Vidlark.exe"
  done
done
for payload in "${payloads[@]}"; do
  for form in "${setups[@]}"; do
    log "building the setup program with the $payload payload, $form"
    compress=ON
    [ "$form" = stored ] && compress=OFF
    cmake -S "$repo" -B "$work/setup" -G Ninja -DVIDLARK_BUILD_TESTS=OFF \
      -DVIDLARK_PAYLOAD_DIR="$work/payload-$payload" -DVIDLARK_COMPRESS_PAYLOAD=$compress >/dev/null
    # The packing is most of this build: its time is shown with the results.
    started=$(date +%s%N)
    cmake --build "$work/setup" --target VidlarkSetup >/dev/null
    build_ms["$payload-$form"]=$((($(date +%s%N) - started) / 1000000))
    cp "$work/setup/VidlarkSetup.exe" "$work/VidlarkSetup-$payload-$form.exe"
  done
  log "building the setup program with the next version of the $payload payload"
  cmake -S "$repo" -B "$work/setup" -G Ninja -DVIDLARK_BUILD_TESTS=OFF \
    -DVIDLARK_PAYLOAD_DIR="$work/payload-$payload-next" -DVIDLARK_COMPRESS_PAYLOAD=ON >/dev/null
  cmake --build "$work/setup" --target VidlarkSetup >/dev/null
  cp "$work/setup/VidlarkSetup.exe" "$work/VidlarkSetup-$payload-next.exe"

  if [ -n "$baseline" ]; then
    for version in "" -next; do
      log "building the setup program of $baseline with the $payload$version payload"
      cmake -S "$work/baseline-source" -B "$work/baseline" -G Ninja -DVIDLARK_BUILD_TESTS=OFF \
        -DVIDLARK_PAYLOAD_DIR="$work/payload-$payload$version" >/dev/null
      started=$(date +%s%N)
      cmake --build "$work/baseline" --target VidlarkSetup >/dev/null
      [ -n "$version" ] || build_ms["$payload-base"]=$((($(date +%s%N) - started) / 1000000))
      cp "$work/baseline/VidlarkSetup.exe" "$work/VidlarkSetup-$payload-base$version.exe"
    done
  fi

  # The next version is built in the zlib form alone, which the repair and
  # upgrade rows compare with.
  for form in "${peers[@]}" next; do
    log "building the peer installer with the $payload payload, $form"
    source_folder="$work/payload-$payload"
    case $form in
      stored) compression="SetCompress off" ;;
      zlib) compression="SetCompressor zlib" ;;
      lzma) compression="SetCompressor /SOLID lzma" ;;
      next) compression="SetCompressor zlib" source_folder="$work/payload-$payload-next" ;;
    esac
    # Run in place, its uninstaller cannot remove itself: that one file is
    # left to the clean-up after the timing.
    cat >"$work/peer-$payload-$form.nsi" <<NSI
Target amd64-unicode
$compression
Name "Peer"
OutFile "$work/peer-$payload-$form.exe"
RequestExecutionLevel user
InstallDir "\$LOCALAPPDATA\\Peer"
SilentInstall silent
Section
  SetOutPath "\$INSTDIR"
  File /r "$source_folder/*"
  WriteUninstaller "\$INSTDIR\\peer-uninstall.exe"
SectionEnd
Section "Uninstall"
  RMDir /r "\$INSTDIR"
SectionEnd
NSI
    makensis -V1 "$work/peer-$payload-$form.nsi" >/dev/null
  done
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

# Runs one method on the folder NAME and sets elapsed_ms and peak_bytes.
# Methods: setup-FORM, peer-FORM, copy, setup-uninstall, peer-uninstall, and
# setup-next, base-next and peer-next, the next version's programs, run over
# an installation (setup-zlib, setup-base and peer-zlib run again over one
# are the repairs). An install leaves the folder for the run next when there
# is one; the copy and the uninstalls remove whatever is left after them.
run_once() {
  local method=$1 payload=$2 name=$3 keep=${4:-} folder line files expected
  folder="C:\\bench\\$name"
  expected=${counts[$payload]}
  case $method in
    *-next) expected=${counts[$payload-next]} ;;
  esac
  # The writes of the run before reach the disk first: left to the kernel,
  # they would land in the middle of this one (a run over an installation
  # after two others took a fifth longer than the same run after a sync).
  sync
  case $method in
    base-next) line=$(measured "$(windows_path "$work/VidlarkSetup-$payload-base-next.exe")" --silent \
      --dir "$folder") ;;
    peer-next) line=$(measured "$(windows_path "$work/peer-$payload-next.exe")" /S "/D=$folder") ;;
    setup-uninstall)
      cp "$targets/$name/VidlarkSetup.exe" "$targets/$name-uninstaller.exe"
      line=$(measured "C:\\bench\\$name-uninstaller.exe" --uninstall --from-temp --dir "$folder" --silent) ;;
    peer-uninstall) line=$(measured "$folder\\peer-uninstall.exe" /S "_?=$folder") ;;
    setup-*) line=$(measured "$(windows_path "$work/VidlarkSetup-$payload-${method#setup-}.exe")" --silent \
      --dir "$folder") ;;
    copy) line=$(measured "$(windows_path "$work/tools/copy_tree.exe")" "$(windows_path "$work/payload-$payload")" \
      "$folder") ;;
    peer-*) line=$(measured "$(windows_path "$work/peer-$payload-${method#peer-}.exe")" /S "/D=$folder") ;;
  esac
  # An uninstall may take the folder itself.
  files=$( (find "$targets/$name" -type f 2>/dev/null || true) | wc -l)
  case $method in
    *-uninstall) [ "$(field exit "$line")" = 0 ] && [ "$files" -le 1 ] ;;
    *) [ "$(field exit "$line")" = 0 ] && [ "$files" -ge "$expected" ] ;;
  esac || {
    echo "$method failed for the $payload payload ($files files there): $line" >&2
    exit 1
  }
  [ -n "$keep" ] || rm -rf "${targets:?}/$name" "$targets/$name-uninstaller.exe"
  elapsed_ms=$(field elapsed_ms "$line")
  peak_bytes=$(field max_peak_pagefile_bytes "$line")
}

declare -A counts
# One round: every install, each of the default forms followed by its
# uninstall, the others' folders removed outside the timing.
measure_round() {
  local payload=$1 tag=$2
  run_once setup-zlib "$payload" "zlib-$tag" keep
  times[setup-zlib]+=" $elapsed_ms" peaks+=" $peak_bytes"
  run_once setup-uninstall "$payload" "zlib-$tag"
  times[setup-uninstall]+=" $elapsed_ms"
  run_once setup-stored "$payload" "stored-$tag"
  times[setup-stored]+=" $elapsed_ms"
  if [ -n "$baseline" ]; then
    run_once setup-base "$payload" "base-$tag"
    times[setup-base]+=" $elapsed_ms"
  fi
  run_once copy "$payload" "copy-$tag"
  times[copy]+=" $elapsed_ms"
  for form in stored lzma; do
    run_once "peer-$form" "$payload" "peer-$form-$tag"
    times[peer-$form]+=" $elapsed_ms"
  done
  run_once peer-zlib "$payload" "peer-zlib-$tag" keep
  times[peer-zlib]+=" $elapsed_ms"
  run_once peer-uninstall "$payload" "peer-zlib-$tag"
  times[peer-uninstall]+=" $elapsed_ms"

  # Over an installation made outside the timing: the repair, then the
  # upgrade over what it left.
  local kind
  for kind in setup peer ${baseline:+base}; do
    local first=$kind-zlib
    [ "$kind" = base ] && first=setup-base
    run_once "$first" "$payload" "$kind-over-$tag" keep
    run_once "$first" "$payload" "$kind-over-$tag" keep
    times[$kind-repair]+=" $elapsed_ms"
    run_once "$kind-next" "$payload" "$kind-over-$tag"
    times[$kind-upgrade]+=" $elapsed_ms"
  done
}

methods=(setup-zlib setup-stored copy peer-stored peer-zlib peer-lzma setup-uninstall peer-uninstall)
results=()
declare -A over_results
for payload in "${payloads[@]}"; do
  # Every file of the payload, which each installation holds at least.
  counts[$payload]=$(file_count "$payload")
  counts[$payload-next]=$(file_count "$payload-next")
  log "measuring the $payload payload (${rounds} rounds)"
  declare -A times=()
  peaks=""
  measure_round "$payload" warm
  times=() peaks=""
  # Interleaved, so that a slow spell of the machine touches all of them.
  for ((round = 1; round <= rounds; round++)); do
    measure_round "$payload" "$round"
  done
  row="$payload ${counts[$payload]}"
  for method in "${methods[@]}"; do
    # shellcheck disable=SC2086
    row+=" $(median ${times[$method]})"
  done
  # shellcheck disable=SC2086
  row+=" $(printf '%s\n' $peaks | sort -n | tail -n 1)"
  for file in "VidlarkSetup-$payload-zlib" "VidlarkSetup-$payload-stored" "peer-$payload-stored" \
    "peer-$payload-zlib" "peer-$payload-lzma"; do
    row+=" $(stat -c %s "$work/$file.exe")"
  done
  # shellcheck disable=SC2086
  [ -z "$baseline" ] || row+=" $(median ${times[setup-base]}) $(stat -c %s "$work/VidlarkSetup-$payload-base.exe")"
  results+=("$row")
  # shellcheck disable=SC2086
  over="$(median ${times[setup-zlib]}) $(median ${times[setup-repair]}) $(median ${times[setup-upgrade]})"
  # shellcheck disable=SC2086
  over+=" $(median ${times[peer-zlib]}) $(median ${times[peer-repair]}) $(median ${times[peer-upgrade]})"
  # shellcheck disable=SC2086
  [ -z "$baseline" ] ||
    over+=" $(median ${times[setup-base]}) $(median ${times[base-repair]}) $(median ${times[base-upgrade]})"
  over_results[$payload]=$over
done
# The installations' registrations stay in this prefix only; their files
# went with each folder.

echo
echo "Setup program sizes (MiB; payload in MiB as files)"
printf '%-11s %-6s %-8s %-11s %-11s %-11s %-11s %-10s %s\n' payload files payload "ours zstd" "ours stored" \
  "peer stored" "peer zlib" "peer lzma" "ours zstd/peer zlib"
for row in "${results[@]}"; do
  read -r payload files _ _ _ _ _ _ _ _ _ ours_zlib ours_stored peer_stored peer_zlib peer_lzma _ <<<"$row"
  bytes=$(du -sb "$work/payload-$payload" | cut -f1)
  awk -v payload="$payload" -v files="$files" -v bytes="$bytes" -v oz="$ours_zlib" -v os="$ours_stored" \
    -v ps="$peer_stored" -v pz="$peer_zlib" -v pl="$peer_lzma" 'BEGIN { m = 1048576
    printf "%-11s %-6d %-8.1f %-11.2f %-11.2f %-11.2f %-11.2f %-10.2f %.3f\n", payload, files, bytes / m, oz / m,
      os / m, ps / m, pz / m, pl / m, oz / pz }'
done
echo
echo "Install and uninstall times (ms, medians of $rounds); peak private memory of the compressed setup"
printf '%-11s %-6s %-7s %-7s %-7s %-7s %-7s %-7s %-7s %-7s %-7s %-7s %-7s %-7s %s\n' payload files "zstd" \
  "stored" copy "p.strd" "p.zlib" "p.lzma" "z/copy" "z/p.z" "s/p.s" "z/s" "unins" "p.unin" "un/p.un  peak MiB"
for row in "${results[@]}"; do
  read -r payload files zlib stored copy pstored pzlib plzma unins punins peak _ <<<"$row"
  awk -v payload="$payload" -v files="$files" -v z="$zlib" -v s="$stored" -v c="$copy" -v ps="$pstored" \
    -v pz="$pzlib" -v pl="$plzma" -v u="$unins" -v pu="$punins" -v peak="$peak" 'BEGIN {
    printf "%-11s %-6d %-7d %-7d %-7d %-7d %-7d %-7d %-7.2f %-7.2f %-7.2f %-7.2f %-7d %-7d %-7.2f %.1f\n", payload,
      files, z, s, c, ps, pz, pl, z / c, z / pz, s / ps, z / s, u, pu, u / pu, peak / 1048576 }'
done
echo
verdict() { awk -v value="$1" -v limit="$2" 'BEGIN { printf "%.3f (target: within %s) %s", value, limit,
  value <= limit ? "met" : "MISSED" }'; }
for row in "${results[@]}"; do
  read -r payload files zlib stored copy pstored pzlib plzma unins punins _ ours_zlib _ _ peer_zlib peer_lzma _ <<<"$row"
  line="$payload: setup/copy $(verdict "$(awk -v a="$zlib" -v b="$copy" 'BEGIN { print a / b }')" 1.3)"
  line+="; compressed setup/zlib peer $(verdict "$(awk -v a="$zlib" -v b="$pzlib" 'BEGIN { print a / b }')" 1.0)"
  line+="; compressed setup/stored peer $(verdict "$(awk -v a="$zlib" -v b="$pstored" 'BEGIN { print a / b }')" 1.0)"
  line+="; compressed setup/zlib peer, target $(verdict "$(awk -v a="$zlib" -v b="$pzlib" 'BEGIN { print a / b }')" 0.4)"
  line+="; compressed setup/lzma peer $(awk -v a="$zlib" -v b="$plzma" 'BEGIN { printf "%.3f", a / b }')"
  line+="; stored setup/stored peer $(verdict "$(awk -v a="$stored" -v b="$pstored" 'BEGIN { print a / b }')" 1.0)"
  line+="; uninstall/peer $(verdict "$(awk -v a="$unins" -v b="$punins" 'BEGIN { print a / b }')" 1.0)"
  case $payload in
    pe-*) line+="; size/zlib peer's $(verdict "$(awk -v a="$ours_zlib" -v b="$peer_zlib" 'BEGIN { print a / b }')" 1.0)"
      line+="; size/lzma peer's $(verdict "$(awk -v a="$ours_zlib" -v b="$peer_lzma" 'BEGIN { print a / b }')" 1.0)" ;;
    *) line+="; compressed/stored setup $(verdict "$(awk -v a="$zlib" -v b="$stored" 'BEGIN { print a / b }')" 1.05)" ;;
  esac
  echo "$line"
done
echo
echo "Build of the setup program, packing included (ms)"
for payload in "${payloads[@]}"; do
  echo "$payload: compressed ${build_ms[$payload-zlib]}, stored ${build_ms[$payload-stored]}${baseline:+, $baseline ${build_ms[$payload-base]}}"
done
echo
echo "Repair and upgrade over an installation (ms, medians of $rounds): ours compressed, the zlib peer over its own"
printf '%-11s %-6s %-7s %-7s %-7s %-7s %-7s %-7s %-7s %-7s %-7s %s\n' payload files fresh repair upgrade "p.fresh" \
  "p.rep" "p.upg" "r/fresh" "u/fresh" "r/p.r" "u/p.u"
for payload in "${payloads[@]}"; do
  read -r fresh repair upgrade pfresh prepair pupgrade _ <<<"${over_results[$payload]}"
  awk -v payload="$payload" -v files="${counts[$payload]}" -v f="$fresh" -v r="$repair" -v u="$upgrade" \
    -v pf="$pfresh" -v pr="$prepair" -v pu="$pupgrade" 'BEGIN {
    printf "%-11s %-6d %-7d %-7d %-7d %-7d %-7d %-7d %-7.2f %-7.2f %-7.2f %.2f\n", payload, files, f, r, u, pf, pr,
      pu, r / f, u / f, r / pr, u / pu }'
done
for payload in "${payloads[@]}"; do
  read -r fresh repair upgrade _ prepair pupgrade _ <<<"${over_results[$payload]}"
  line="$payload: repair/fresh $(verdict "$(awk -v a="$repair" -v b="$fresh" 'BEGIN { print a / b }')" 1.3)"
  line+="; upgrade/fresh $(verdict "$(awk -v a="$upgrade" -v b="$fresh" 'BEGIN { print a / b }')" 1.3)"
  line+="; repair/peer's $(verdict "$(awk -v a="$repair" -v b="$prepair" 'BEGIN { print a / b }')" 1.0)"
  line+="; upgrade/peer's $(verdict "$(awk -v a="$upgrade" -v b="$pupgrade" 'BEGIN { print a / b }')" 1.0)"
  echo "$line"
done
if [ -n "$baseline" ]; then
  echo
  echo "Repair and upgrade against $baseline (ms, medians of $rounds)"
  printf '%-11s %-6s %-7s %-7s %-7s %-7s %-7s %-7s %-9s %-9s %-9s %s\n' payload files fresh repair upgrade \
    "b.fresh" "b.rep" "b.upg" "r/fresh" "u/fresh" "b.r/b.f" "b.u/b.f  r/b.r  u/b.u"
  for payload in "${payloads[@]}"; do
    read -r fresh repair upgrade _ _ _ bfresh brepair bupgrade <<<"${over_results[$payload]}"
    awk -v payload="$payload" -v files="${counts[$payload]}" -v f="$fresh" -v r="$repair" -v u="$upgrade" \
      -v bf="$bfresh" -v br="$brepair" -v bu="$bupgrade" 'BEGIN {
      printf "%-11s %-6d %-7d %-7d %-7d %-7d %-7d %-7d %-9.2f %-9.2f %-9.2f %-8.2f %-6.3f %.3f\n", payload, files, f,
        r, u, bf, br, bu, r / f, u / f, br / bf, bu / bf, r / br, u / bu }'
  done
fi
if [ -n "$baseline" ]; then
  echo
  echo "Against $baseline (ms, medians of $rounds; sizes in MiB)"
  printf '%-11s %-7s %-7s %-7s %-7s %-9s %-9s %s\n' payload zlib stored base "z/base" "s/base" "size" "base size"
  for row in "${results[@]}"; do
    read -r payload _ zlib stored _ _ _ _ _ _ _ ours_zlib _ _ _ _ base base_size <<<"$row"
    awk -v payload="$payload" -v z="$zlib" -v s="$stored" -v b="$base" -v oz="$ours_zlib" -v bs="$base_size" 'BEGIN {
      printf "%-11s %-7d %-7d %-7d %-7.2f %-7.2f %-9.2f %.2f\n", payload, z, s, b, z / b, s / b, oz / 1048576,
        bs / 1048576 }'
  done
fi
read -r _ _ _ _ _ _ _ _ _ _ small_peak _ <<<"${results[0]}"
read -r _ _ _ _ _ _ _ _ _ _ large_peak _ <<<"${results[1]}"
awk -v a="$small_peak" -v b="$large_peak" 'BEGIN {
  growth = (b - a) / 1048576
  printf "peak private growth from 20 MB to 200 MB: %.1f MiB (target: within 4 MiB) %s\n", growth,
    growth <= 4 ? "met" : "MISSED" }'
