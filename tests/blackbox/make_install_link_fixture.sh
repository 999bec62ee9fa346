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
#
# and a temporary folder whose two log names are links to one file outside it:
#
#   log-temp\Vidlark-setup.log -> ..\log-target.txt
#   log-temp\Vidlark-bootstrapper-error.log -> ..\log-target.txt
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
mkdir -p "$fixture/log-temp"
printf "someone's file\n" >"$fixture/log-target.txt"
ln -s ../log-target.txt "$fixture/log-temp/Vidlark-setup.log"
ln -s ../log-target.txt "$fixture/log-temp/Vidlark-bootstrapper-error.log"
