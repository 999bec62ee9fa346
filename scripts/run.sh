#!/usr/bin/env bash
# Sets up the machine when needed, builds, and installs the application
# silently with the setup program under Wine, in a throwaway prefix inside the
# build folder; then prints what the install left behind.
#
# The prefix stands for a machine that already has the .NET Desktop Runtime 10
# and the WebView2 runtime: both are registered in it the way their installers
# register them, since this machine cannot download them.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build"

bash "$root/scripts/build.sh" --target VidlarkSetup vidlark_package_manifest

prefix="$build/run-prefix"
WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true
rm -rf "$prefix" "$prefix.lock"
trap 'WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true' EXIT
export VIDLARK_WINEPREFIX="$prefix"
wine_run() { "$root/tools/wine-run.sh" "$@"; }

wine_run reg add 'HKLM\SOFTWARE\dotnet\Setup\InstalledVersions\x64\sharedfx\Microsoft.WindowsDesktop.App' \
  /v 10.0.12 /t REG_DWORD /d 1 /f >/dev/null
wine_run reg add 'HKCU\Software\Microsoft\EdgeUpdate\Clients\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}' \
  /v pv /t REG_SZ /d 143.0.3650.80 /f >/dev/null

status=0
wine_run "$build/VidlarkSetup.exe" --silent || status=$?
if [ "$status" -ne 0 ]; then
  echo "VidlarkSetup.exe --silent: exit code $status" >&2
  log=$(find "$prefix/drive_c/users" -name Vidlark-bootstrapper-error.log 2>/dev/null | head -n 1)
  [ -n "$log" ] && { printf 'Error log: '; iconv -f UTF-16 -t UTF-8 "$log"; echo; } >&2
  exit "$status"
fi
echo "VidlarkSetup.exe --silent: exit code 0"

user_folder=$(find "$prefix/drive_c/users" -mindepth 1 -maxdepth 1 -type d ! -name Public | head -n 1)
install="$user_folder/AppData/Local/Vidlark"
echo
echo "== Files in $install"
(cd "$install" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
for manifest in .vidlark-install.json .vidlark-files.json com.orvanta.vidlark.json com.orvanta.clip_subtitles.json; do
  echo
  echo "== $manifest"
  cat "$install/$manifest"
  echo
done
echo
echo "== Registry"
for key in 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Vidlark' \
  'HKCU\Software\Google\Chrome\NativeMessagingHosts' 'HKCU\Software\Microsoft\Edge\NativeMessagingHosts'; do
  wine_run reg query "$key" /s | tr -d '\r' | sed '/^$/d'
done
echo
echo "== Shortcuts"
(cd "$user_folder" && find . -name '*.lnk' | sed 's|^\./||' | LC_ALL=C sort)
echo
echo "== Package manifest ($build/package-manifest)"
for manifest in "$build"/package-manifest/*.yaml; do
  echo "-- $(basename "$manifest")"
  grep -v '^#' "$manifest"
done
