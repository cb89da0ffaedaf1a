#!/usr/bin/env bash
# Pictures of every skin, for a person to look at.
#
#   scripts/skin-screenshots.sh [--build DIR] [--out DIR] [--gallery]
#
# Default: starts DIR/bin/corvane (DIR defaults to ./build) under xvfb-run once per skin, from
# a temporary copy of the program folder whose config.ini holds [skin] skin=N, and saves a
# screenshot of its main window per skin. --gallery instead shows every kind of widget in each
# skin with the test helper DIR/tests-bin/skin-gallery (build target skin-gallery), which
# works before the main window exists. Either way the shots go to OUT (default
# ./skin-screenshots) as NN-Name.png, with a contact sheet of all eighteen in contact-sheet.png.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
build="$repo/build"
out="$PWD/skin-screenshots"
gallery=0
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=$(cd "$2" && pwd); shift 2 ;;
    --out) out="$2"; shift 2 ;;
    --gallery) gallery=1; shift ;;
    -h|--help) sed -n '2,12p' "$0"; exit 0 ;;
    *) echo "skin-screenshots: unknown argument \"$1\" (try --help)" >&2; exit 2 ;;
  esac
done

skins=(Calmness DiamondBlue DiamondGreen GlassGreen Longhorn MacOS MP10 MSN OneBlue Silver
       SportsBlack SportsBlue Midsummer Emerald Warm XPBlue XPGreen XPSilver)
screen="1280x1024x24"
for tool in xvfb-run import montage convert; do
  command -v "$tool" >/dev/null || { echo "skin-screenshots: \"$tool\" is missing; run scripts/setup.sh" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/corvane-skins.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"

if [ "$gallery" = 1 ]; then
  helper="$build/tests-bin/skin-gallery"
  [ -x "$helper" ] || { echo "skin-screenshots: $helper not built (cmake --build $build --target skin-gallery)" >&2; exit 1; }
  skindir="$repo/resources/skins"
  for i in "${!skins[@]}"; do
    n=$((i + 1)); name=${skins[$i]}
    shot=$(printf '%s/%02d-%s.png' "$out" "$n" "$name")
    xvfb-run -a -s "-screen 0 $screen" "$helper" "$skindir/$name.ssk" "$shot" 2>"$work/log" ||
      { echo "skin-screenshots: $name failed:" >&2; cat "$work/log" >&2; exit 1; }
    echo "$shot"
  done
else
  program="$build/bin/corvane"
  [ -x "$program" ] || { echo "skin-screenshots: $program not built yet" >&2; exit 1; }
  # A copy of the program folder, so its config.ini can be rewritten for every skin without
  # touching the real one. The welcome dialog is switched off to show the main window alone.
  cp -a "$build/bin" "$work/bin"
  for i in "${!skins[@]}"; do
    n=$((i + 1)); name=${skins[$i]}
    shot=$(printf '%s/%02d-%s.png' "$out" "$n" "$name")
    printf '[skin]\nskin=%d\n[setting]\ndisplayHelpDialog=0\n' "$n" >"$work/bin/config.ini"
    # Inside one X server: start the program, give it time to show (the splash fades in and
    # out), take the whole screen and stop the program.
    xvfb-run -a -s "-screen 0 $screen" bash -c '
      "$1" >"$3/log" 2>&1 & pid=$!
      sleep 6
      import -window root "$2"
      kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null || true
    ' _ "$work/bin/corvane" "$work/raw.png" "$work"
    # Without a window manager the window sits on a black root window: cut it out.
    convert "$work/raw.png" -trim +repage "$shot"
    echo "$shot"
  done
fi

labels=()
for f in "$out"/[0-9][0-9]-*.png; do labels+=(-label "$(basename "$f" .png)" "$f"); done
# Read the whole list: stopping early would fail the pipe under pipefail.
font=$(convert -list font 2>/dev/null | awk '/Font: DejaVu-Sans$/ && !f {f = $2} END {print f}')
montage ${font:+-font "$font"} "${labels[@]}" -tile 6x3 -geometry 420x+10+10 -background '#808080' "$out/contact-sheet.png"
echo "$out/contact-sheet.png"
