#!/usr/bin/env bash
# Sets up the machine when needed, builds, and runs every test under Wine, in a
# fresh Wine prefix and on a virtual display of its own.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build"

bash "$root/scripts/build.sh"

prefix="$build/wine-prefix"
WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true
rm -rf "$prefix" "$prefix.lock"

source "$root/scripts/virtual_display.sh"

# Wine's first start in a new prefix is slow and noisy; do it before CTest
# lists the tests of each program.
"$build/wine-run.sh" cmd /c exit

preset=default
[ "${CI:-}" = true ] && preset=ci
cd "$root"
ctest --preset "$preset" "$@"
