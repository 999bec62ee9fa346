#!/usr/bin/env bash
# Runs a Windows program under Wine in the prefix named by VIDLARK_WINEPREFIX
# (default: build/wine-prefix next to this script's project), never the user's own.
set -e
here=$(cd "$(dirname "$0")/.." && pwd)
export WINEPREFIX="${VIDLARK_WINEPREFIX:-$here/build/wine-prefix}"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
exec wine "$@"
