#!/bin/sh
# Makes in a Wine prefix what Windows code under Wine cannot make itself:
#   C:\vidlark-install-links: an installation folder whose "extension" is a
#   Unix symbolic link (read by Wine as a folder link) to a folder outside it
#   that holds one file of its own;
#   C:\vidlark-case-twins: legacy data whose folder holds two names that
#   differ only in letter case, as a case-sensitive folder leaves them (Wine
#   opens the first when asked for the second).
#
#   make_install_link_fixture.sh PREFIX            (re)create them
#   make_install_link_fixture.sh PREFIX --remove   remove them
#
#   vidlark-install-links\install\extension -> ..\elsewhere
#   vidlark-install-links\elsewhere\keep.txt
#   vidlark-case-twins\legacy\Notes.txt   "capital"
#   vidlark-case-twins\legacy\notes.txt   "small"
set -eu
prefix=${1:?usage: make_install_link_fixture.sh PREFIX [--remove]}
fixture="$prefix/drive_c/vidlark-install-links"
twins="$prefix/drive_c/vidlark-case-twins"

rm -rf "$fixture" "$twins"
if [ "${2:-}" = "--remove" ]; then
  exit 0
fi
mkdir -p "$fixture/install" "$fixture/elsewhere" "$twins/legacy"
echo keep >"$fixture/elsewhere/keep.txt"
ln -s ../elsewhere "$fixture/install/extension"
printf capital >"$twins/legacy/Notes.txt"
printf small >"$twins/legacy/notes.txt"
