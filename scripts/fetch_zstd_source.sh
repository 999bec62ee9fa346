#!/usr/bin/env bash
# Fetches Debian's signed source package of zstd, the one version the setup
# program's decoder is built from, and unpacks it (Debian's patches applied)
# into FOLDER/source. Runs once: a folder that already holds this version is
# left as it is.
#
#   scripts/fetch_zstd_source.sh FOLDER
#
# apt works from a configuration of its own below FOLDER (its own source
# list, made from the machine's Debian sources with "Types: deb-src", its own
# lists and cache), so the machine's apt set-up is neither read for packages
# nor changed; apt checks every file against the archive's signed source
# index.
set -euo pipefail

# The version built into the setup program: changed here and nowhere else.
package=libzstd
version=1.5.4+dfsg2-5

folder=$(mkdir -p "$1" && cd "$1" && pwd)
stamp="$folder/source.version"
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$package=$version" ] && [ -d "$folder/source/lib/decompress" ]; then
  exit 0
fi

apt_dir="$folder/apt"
rm -rf "$apt_dir" "$folder/source" "$folder/download" "$stamp"
mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$folder/download"
# Only the main suites: the security suite's newer files are not what is pinned.
sed -e 's/^Types:.*/Types: deb-src/' -e 's/^Suites:.*/Suites: bookworm/' \
  /etc/apt/sources.list.d/debian.sources |
  awk 'BEGIN { RS = ""; ORS = "\n\n" } !/debian-security/' >"$apt_dir/sources.list.d/debian.sources"
cat >"$apt_dir/apt.conf" <<CONF
Dir::Etc::SourceList "/dev/null";
Dir::Etc::SourceParts "$apt_dir/sources.list.d";
Dir::State::Lists "$apt_dir/lists";
Dir::State::Status "/var/lib/dpkg/status";
Dir::Cache "$apt_dir/cache";
CONF
export APT_CONFIG="$apt_dir/apt.conf"
apt-get -q update -o APT::Sandbox::User=root >&2
(cd "$folder/download" && apt-get -q source --download-only -o APT::Sandbox::User=root "$package=$version" >&2)
dsc=$(find "$folder/download" -maxdepth 1 -name '*.dsc' | head -n 1)
[ -n "$dsc" ] || { echo "no source package of $package=$version" >&2; exit 1; }
# dpkg-source checks each file against the .dsc; without Debian's keyring it
# cannot check the uploader's own signature, and says so.
dpkg-source -x "$dsc" "$folder/source" >&2
echo "$package=$version" >"$stamp"
