#!/usr/bin/env bash
# Builds the setup program and its window tests, runs the test that walks every
# page of the wizard in both languages on a virtual display, and copies the
# pictures of the four English pages to docs/images/ for the README. Every
# picture taken stays in build/screenshots/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build"

bash "$root/scripts/build.sh" --target ui_tests

prefix="$build/wine-prefix"
display_file=$(mktemp)
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$display_file" >/dev/null 2>&1 &
xvfb=$!
cleanup() {
  WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
  rm -f "$display_file"
}
trap cleanup EXIT
for _ in $(seq 100); do
  [ -s "$display_file" ] && break
  sleep 0.1
done
[ -s "$display_file" ] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n 1 "$display_file")"

# A running Wine server keeps the display it was started with.
WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true
"$build/wine-run.sh" cmd /c exit

rm -rf "$build/screenshots"
(cd "$build" && ctest -R 'WizardPainting\.EveryPageInBothLanguagesScreenshots' --output-on-failure)

mkdir -p "$root/docs/images"
for page in 1-language 2-options 3-progress 4-finish; do
  python3 "$root/tools/compress_png.py" "$build/screenshots/en-$page.png" "$root/docs/images/$page.png"
done
echo "Pictures in $build/screenshots; the README's copies in docs/images/."
