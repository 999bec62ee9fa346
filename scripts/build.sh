#!/usr/bin/env bash
# Sets up the machine when needed and builds into build/ (everything, or the
# targets given as "--target NAME").
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
cmake -S "$root" -B "$root/build" -G Ninja >/dev/null
cmake --build "$root/build" "$@"
