#!/bin/sh
# Makes C:\vidlark-install-links in a Wine prefix: an installation folder whose
# "extension" is a Unix symbolic link (read by Wine as a folder link) to a
# folder outside it that holds one file of its own.
#
#   make_install_link_fixture.sh PREFIX            (re)create it
#   make_install_link_fixture.sh PREFIX --remove   remove it
#
#   install\extension -> ..\elsewhere
#   elsewhere\keep.txt
set -eu
prefix=${1:?usage: make_install_link_fixture.sh PREFIX [--remove]}
fixture="$prefix/drive_c/vidlark-install-links"

rm -rf "$fixture"
if [ "${2:-}" = "--remove" ]; then
  exit 0
fi
mkdir -p "$fixture/install" "$fixture/elsewhere"
echo keep >"$fixture/elsewhere/keep.txt"
ln -s ../elsewhere "$fixture/install/extension"
