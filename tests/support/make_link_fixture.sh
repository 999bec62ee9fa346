#!/bin/sh
# Makes a folder of files and folder links inside a Wine prefix's drive C, for
# the tests of what the program does with links. Windows code cannot make a
# link under Wine, but a Unix symbolic link to a folder there reads as a
# reparse point (0x410).
#
#   make_link_fixture.sh PREFIX NAME ENTRY...   (re)create C:\NAME holding the entries
#   make_link_fixture.sh PREFIX NAME --remove   remove it
#
# Each ENTRY is a path below C:\NAME, with "/" between its names:
#   PATH/            a folder
#   PATH=TEXT        a file holding TEXT and a line break
#   PATH->TARGET     a symbolic link to TARGET, relative to the link's folder
# Missing folders on the way are made.
set -eu
usage="usage: make_link_fixture.sh PREFIX NAME (ENTRY... | --remove)"
prefix=${1:?$usage}
fixture="$prefix/drive_c/${2:?$usage}"
shift 2

# rm does not follow symbolic links, so the link targets are removed once.
rm -rf "$fixture"
if [ "${1:-}" = "--remove" ]; then
  exit 0
fi

for entry in "$@"; do
  case "$entry" in
    *'->'*)
      link=${entry%%->*}
      mkdir -p "$(dirname "$fixture/$link")"
      ln -s "${entry#*->}" "$fixture/$link"
      ;;
    *=*)
      file=${entry%%=*}
      mkdir -p "$(dirname "$fixture/$file")"
      printf '%s\n' "${entry#*=}" >"$fixture/$file"
      ;;
    */)
      mkdir -p "$fixture/$entry"
      ;;
    *)
      echo "make_link_fixture.sh: not an entry: $entry" >&2
      exit 2
      ;;
  esac
done
