#!/usr/bin/env bash
# Sets up the machine when needed, builds, and runs the setup program's silent
# job under Wine in a throwaway prefix inside the build folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build"

bash "$root/scripts/build.sh" --target VidlarkSetup

prefix="$build/run-prefix"
WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true
rm -rf "$prefix" "$prefix.lock"
trap 'WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true' EXIT
export VIDLARK_WINEPREFIX="$prefix"

# Until the install flow is built in, the silent job extracts the payload into
# its temporary folder and runs the built-in regression self-test.
status=0
"$root/tools/wine-run.sh" "$build/VidlarkSetup.exe" --silent --test-core-extract || status=$?
if [ "$status" -eq 0 ]; then
  echo "VidlarkSetup.exe --silent --test-core-extract: exit code 0 (payload extracted, self-test passed)"
else
  echo "VidlarkSetup.exe --silent --test-core-extract: exit code $status" >&2
  log=$(find "$prefix/drive_c/users" -name Vidlark-bootstrapper-error.log 2>/dev/null | head -n 1)
  [ -n "$log" ] && { printf 'Error log: '; iconv -f UTF-16 -t UTF-8 "$log"; echo; } >&2
fi
exit "$status"
