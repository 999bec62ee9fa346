#!/usr/bin/env bash
# Sets up the machine when needed and builds into build/ (everything, or the
# targets given as "--target NAME"), with the settings of CMakePresets.json:
# the "ci" preset when CI is set (every warning an error), else "default".
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
preset=default
[ "${CI:-}" = true ] && preset=ci
cd "$root"
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" "$@"
