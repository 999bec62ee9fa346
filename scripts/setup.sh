#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when they are
# missing, and fetches the source of the payload's decoder into the build
# folder (BUILD_DIR, default build/), which the configure would otherwise do.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)

packages=(
  cmake ninja-build python3
  g++-mingw-w64-x86-64-posix mingw-w64-tools binutils-mingw-w64-x86-64 zstd dpkg-dev
  wine wine64
  xvfb
  nlohmann-json3-dev googletest
  osslsigncode openssl
  python3-jsonschema python3-yaml python3-pil
  chromium nsis
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -ne 0 ]; then
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -q
  "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

bash "$repo/scripts/fetch_zstd_source.sh" "${BUILD_DIR:-$repo/build}/zstd"
