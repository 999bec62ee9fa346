#!/usr/bin/env bash
# Builds the setup program and its window tests, runs the tests that walk every
# page of the wizard in both languages on a virtual display (at 96, 144 and 192
# DPI, and in high contrast), and copies the pictures of the four English pages
# to docs/images/ for the README. Every picture taken stays in build/screenshots/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build"

bash "$root/scripts/build.sh" --target ui_tests

prefix="$build/wine-prefix"
source "$root/scripts/virtual_display.sh"

# A running Wine server keeps the display it was started with.
WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true
"$build/wine-run.sh" cmd /c exit

rm -rf "$build/screenshots"
(cd "$build" && ctest -R 'WizardPainting\.(EveryPageInBothLanguagesScreenshots|HighContrast)|WizardDpi\.At' --output-on-failure)

mkdir -p "$root/docs/images"
for page in 1-language 2-options 3-progress 4-finish; do
  /usr/bin/python3 "$root/tools/compress_png.py" "$build/screenshots/en-$page.png" "$root/docs/images/$page.png"
done
echo "Pictures in $build/screenshots; the README's copies in docs/images/."
