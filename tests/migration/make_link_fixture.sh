#!/bin/sh
# Makes C:\vidlark-migration-links in a Wine prefix: legacy data that holds a
# Unix symbolic link (read by Wine as a folder link) to a folder outside it.
#
#   make_link_fixture.sh PREFIX            (re)create it
#   make_link_fixture.sh PREFIX --remove   remove it
#
#   legacy\own.txt
#   legacy\nested\deep.txt
#   legacy\linked -> ..\outside
#   outside\secret.txt
set -eu
prefix=${1:?usage: make_link_fixture.sh PREFIX [--remove]}
fixture="$prefix/drive_c/vidlark-migration-links"

# rm does not follow symbolic links, so the link's target is removed once.
rm -rf "$fixture"
if [ "${2:-}" = "--remove" ]; then
  exit 0
fi
mkdir -p "$fixture/legacy/nested" "$fixture/outside"
echo own >"$fixture/legacy/own.txt"
echo deep >"$fixture/legacy/nested/deep.txt"
echo secret >"$fixture/outside/secret.txt"
ln -s ../outside "$fixture/legacy/linked"
