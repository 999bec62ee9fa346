#!/bin/sh
# Makes the folder links that the payload tests walk through, inside a Wine
# prefix's drive C. Windows code cannot make a link under Wine, but a Unix
# symbolic link to a folder there reads as a reparse point (0x410).
#
#   make_link_fixture.sh PREFIX            (re)create C:\vidlark-link-fixture
#   make_link_fixture.sh PREFIX --remove   remove it
#
# Layout, as the tests use it:
#   real\base\sub          real folders
#   link-to-real           -> real   (a base that is a link, or lies below one)
#   owner\sibling          real folder next to the links below
#   owner\linked           -> ..\real (a link at a subfolder of the base "owner")
#   owner\owned.json       -> ..\real (a target that is itself a link)
#   removal\tree           a tree to remove, holding own.txt, nested\deep.txt
#                          and link -> ..\kept (a folder link inside it)
#   removal\kept\precious.txt   what that link points at, which must stay
#   fuzz\install           a base for random removals, holding
#                          link -> ..\kept (with precious.txt) and user.txt;
#                          fuzz\above.txt lies above it
set -eu
prefix=${1:?usage: make_link_fixture.sh PREFIX [--remove]}
fixture="$prefix/drive_c/vidlark-link-fixture"

# rm does not follow symbolic links, so the link targets are removed once.
rm -rf "$fixture"
if [ "${2:-}" = "--remove" ]; then
  exit 0
fi

mkdir -p "$fixture/real/base/sub" "$fixture/owner/sibling"
ln -s real "$fixture/link-to-real"
ln -s ../real "$fixture/owner/linked"
ln -s ../real "$fixture/owner/owned.json"

mkdir -p "$fixture/removal/tree/nested" "$fixture/removal/kept"
echo own >"$fixture/removal/tree/own.txt"
echo deep >"$fixture/removal/tree/nested/deep.txt"
echo precious >"$fixture/removal/kept/precious.txt"
ln -s ../kept "$fixture/removal/tree/link"

mkdir -p "$fixture/fuzz/install" "$fixture/fuzz/kept"
echo above >"$fixture/fuzz/above.txt"
echo user >"$fixture/fuzz/install/user.txt"
echo precious >"$fixture/fuzz/kept/precious.txt"
ln -s ../kept "$fixture/fuzz/install/link"
