#!/usr/bin/env bash
# Pictures of the main window (with rows, the item editor, progress and status), its menus and
# every dialog, in English and in Chinese, for a person to look at.
#
#   scripts/screenshots.sh [OUT] [--build DIR] [--skin N] [--scaled-only]
#
# OUT defaults to build/screenshots. Builds the helper corvane_screens in DIR (default
# ./build) when it is missing, runs it under xvfb-run once per language on a temporary copy of
# DIR/bin, and writes OUT/en-*.png, OUT/gb-*.png and a contact sheet per language:
# OUT/contact-sheet-en.png and OUT/contact-sheet-gb.png. Then the real program at 200 % scale
# (QT_SCALE_FACTOR=2) on a 1600x1000 screen and on a laptop's 1366x768, at its first start and
# with a 1600x1000 window size kept from a start at 100 %: OUT/scaled-*.png and
# OUT/contact-sheet-scaled.png (only these with --scaled-only). The whole window, Convert
# included, must be on each screen.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
build="$repo/build"
out=""
skin=""
languages=(en gb)
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=$(cd "$2" && pwd); shift 2 ;;
    --skin) skin="$2"; shift 2 ;;
    --scaled-only) languages=(); shift ;;
    -h|--help) sed -n '2,14p' "$0"; exit 0 ;;
    -*) echo "screenshots: unknown argument \"$1\" (try --help)" >&2; exit 2 ;;
    *) out="$1"; shift ;;
  esac
done
out="${out:-$build/screenshots}"

for tool in xvfb-run montage convert import xdotool cmake; do
  command -v "$tool" >/dev/null || { echo "screenshots: \"$tool\" is missing; run scripts/setup.sh" >&2; exit 1; }
done

helper="$build/tests-bin/corvane_screens"
if [ ! -x "$helper" ] || [ ! -x "$build/bin/corvane" ] || [ ! -d "$build/bin/language" ]; then
  [ -f "$build/CMakeCache.txt" ] || cmake -S "$repo" -B "$build" -G Ninja >/dev/null
  cmake --build "$build" --target corvane_screens corvane corvane_resources -j2
fi

mkdir -p "$out"
rm -f "$out"/scaled-*.png
for lang in "${languages[@]}"; do rm -f "$out/$lang"-*.png; done
# Read the whole list: stopping early would fail the pipe under pipefail.
font=$(convert -list font 2>/dev/null | awk '/Font: DejaVu-Sans$/ && !f {f = $2} END {print f}')

for lang in "${languages[@]}"; do
  xvfb-run -a -s "-screen 0 1280x1024x24" "$helper" --out "$out" --lang "$lang" ${skin:+--skin "$skin"} \
    --bin "$build/bin"
  labels=()
  for f in "$out/$lang"-*.png; do labels+=(-label "$(basename "$f" .png)" "$f"); done
  # Full size, so a clipped letter shows on the sheet as it does on the screen.
  montage ${font:+-font "$font"} "${labels[@]}" -tile 4x -geometry '+12+12' -background '#d0d0d0' \
    "$out/contact-sheet-$lang.png"
  echo "$out/contact-sheet-$lang.png"
done

# The real program, started as a user starts it, on a program folder of its own (so no
# config.ini is written into the build), on a screen of SIZE at 200 %; the whole screen is shot.
#   scaled_shot SIZE NAME [WINDOW_LINES]
scaled_shot() {
  local size=$1 name=$2 window=${3:-} folder
  folder=$(mktemp -d)
  cp "$build/bin/corvane" "$folder/"
  for entry in roza9d.exe profile language skins splash-en.bmp splash-gb.bmp; do
    ln -s "$build/bin/$entry" "$folder/$entry"
  done
  printf '[setting]\ndisplayHelpDialog=0\n%s' "$window" >"$folder/config.ini"
  QT_SCALE_FACTOR=2 xvfb-run -a -s "-screen 0 ${size}x24" bash -c '
    "$1/corvane" & pid=$!
    # The main window, not the splash before it: the one with the English caption.
    timeout 60 xdotool search --sync --onlyvisible --all --pid "$pid" --name "^Corvane$" >/dev/null
    sleep 1
    import -window root "$2"
    kill -TERM "$pid"
    wait "$pid"' _ "$folder" "$out/scaled-$name.png"
  rm -rf "$folder"
}

kept=$'[window]\nwidth=1600\nheight=1000\nleft=0\ntop=0\n'
scaled_shot 1600x1000 1600x1000-first-start
scaled_shot 1600x1000 1600x1000-kept-1600x1000 "$kept"
scaled_shot 1366x768 1366x768-first-start
scaled_shot 1366x768 1366x768-kept-1600x1000 "$kept"
labels=()
for f in "$out"/scaled-*.png; do labels+=(-label "$(basename "$f" .png)" "$f"); done
montage ${font:+-font "$font"} "${labels[@]}" -tile 2x -geometry '+12+12' -background '#d0d0d0' \
  "$out/contact-sheet-scaled.png"
echo "$out/contact-sheet-scaled.png"
