#!/usr/bin/env bash
# Pictures of the main window (with rows, the item editor, progress and status), its menus and
# every dialog, in English and in Chinese, for a person to look at.
#
#   scripts/screenshots.sh [OUT] [--build DIR] [--skin N]
#
# OUT defaults to build/screenshots. Builds the helper corvane_screens in DIR (default
# ./build) when it is missing, runs it under xvfb-run once per language on a temporary copy of
# DIR/bin, and writes OUT/en-*.png, OUT/gb-*.png and a contact sheet per language:
# OUT/contact-sheet-en.png and OUT/contact-sheet-gb.png.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
build="$repo/build"
out=""
skin=""
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=$(cd "$2" && pwd); shift 2 ;;
    --skin) skin="$2"; shift 2 ;;
    -h|--help) sed -n '2,11p' "$0"; exit 0 ;;
    -*) echo "screenshots: unknown argument \"$1\" (try --help)" >&2; exit 2 ;;
    *) out="$1"; shift ;;
  esac
done
out="${out:-$build/screenshots}"

for tool in xvfb-run montage convert cmake; do
  command -v "$tool" >/dev/null || { echo "screenshots: \"$tool\" is missing; run scripts/setup.sh" >&2; exit 1; }
done

helper="$build/tests-bin/corvane_screens"
if [ ! -x "$helper" ] || [ ! -d "$build/bin/language" ]; then
  [ -f "$build/CMakeCache.txt" ] || cmake -S "$repo" -B "$build" -G Ninja >/dev/null
  cmake --build "$build" --target corvane_screens corvane_resources -j2
fi

mkdir -p "$out"
rm -f "$out"/en-*.png "$out"/gb-*.png
# Read the whole list: stopping early would fail the pipe under pipefail.
font=$(convert -list font 2>/dev/null | awk '/Font: DejaVu-Sans$/ && !f {f = $2} END {print f}')

for lang in en gb; do
  xvfb-run -a -s "-screen 0 1280x1024x24" "$helper" --out "$out" --lang "$lang" ${skin:+--skin "$skin"} \
    --bin "$build/bin"
  labels=()
  for f in "$out/$lang"-*.png; do labels+=(-label "$(basename "$f" .png)" "$f"); done
  # Full size, so a clipped letter shows on the sheet as it does on the screen.
  montage ${font:+-font "$font"} "${labels[@]}" -tile 4x -geometry '+12+12' -background '#d0d0d0' \
    "$out/contact-sheet-$lang.png"
  echo "$out/contact-sheet-$lang.png"
done
