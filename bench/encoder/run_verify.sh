#!/bin/bash
# What reading an output back costs: `roza9d.exe -verify` (the check every conversion ends with,
# converting nothing) on a 60 s 1280x720 H.264/AAC output of a source of the same kind, against
# the conversion itself. Usage: run_verify.sh BUILD_DIR [RUNS]
set -euo pipefail
BUILD=${1:?build folder}
RUNS=${2:-5}
ENCODER=$BUILD/bin/roza9d.exe
WORK=$(mktemp -d /tmp/bench-verify-XXXXXX)
trap 'rm -rf "$WORK"' EXIT
# shellcheck source=bench_common.sh
source "$(dirname "$0")/bench_common.sh"

SRC=$WORK/source.mp4
ffmpeg -hide_banner -nostdin -v error -f lavfi -i testsrc2=size=1280x720:rate=25:duration=60 \
  -f lavfi -i sine=frequency=440:sample_rate=44100:duration=60 -c:v libx264 -preset veryfast -g 250 \
  -pix_fmt yuv420p -c:a aac "$SRC"
JOB=(-vcodec libx264 -b 2000k -acodec aac -ab 128k)
measure "$WORK/rec" "$ENCODER" -y -i "$SRC" "${JOB[@]}" "$WORK/out.mp4"
read -r convert convertKb <"$WORK/rec"
grep -E '^(verified|suspicious)' "$WORK/last.log"

: >"$WORK/v.t"; : >"$WORK/v.m"
for ((i = 0; i < RUNS; i++)); do
  measure "$WORK/rec" "$ENCODER" -verify -i "$SRC" "${JOB[@]}" "$WORK/out.mp4"
  read -r secs kb <"$WORK/rec"
  echo "$secs" >>"$WORK/v.t"
  echo "$kb" >>"$WORK/v.m"
done
echo "conversion with its check: ${convert} s, ${convertKb} kB peak"
echo "check alone (-verify), median of $RUNS: $(median <"$WORK/v.t") s, $(median <"$WORK/v.m") kB peak"
