#!/usr/bin/env bash
# A source with one picture a second (the corpus' ten-minute mkv-600s-1fps.mkv) converted to
# 25 pictures a second, by roza9d.exe and by the ffmpeg command with the same output settings.
# Usage: bench/encoder/run_slow_source.sh [BUILD_DIR] [RUNS]   (defaults: build, 3)
# Prints, per output, the median wall time of paired runs, the ratio ours/ffmpeg, the output
# sizes, the pictures each file states and stores, and the durations.
set -euo pipefail

BUILD_DIR=${1:-build}
RUNS=${2:-3}
ENCODER="$BUILD_DIR/bin/roza9d.exe"
SRC="$(cd "$(dirname "$0")/../.." && pwd)/../shared/media/mkv-600s-1fps.mkv"
[ -x "$ENCODER" ] || { echo "no encoder at $ENCODER; build the roza9d.exe target first" >&2; exit 1; }
[ -f "$SRC" ] || { echo "the media corpus is not beside the repository (../shared/media); nothing to measure" >&2; exit 0; }
command -v ffmpeg >/dev/null && command -v ffprobe >/dev/null || { echo "needs ffmpeg and ffprobe" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (Debian package: time)" >&2; exit 1; }

WORK=$(mktemp -d "${TMPDIR:-/tmp}/roza9d-bench-XXXXXX")
trap 'rm -rf "$WORK"' EXIT
# shellcheck source=bench_common.sh
. "$(dirname "$0")/bench_common.sh"

# name | extension | our options (as the converter writes them) | ffmpeg's options
CASES=(
  "avi-mpeg4|avi| -y  -f avi  -ss 00:00:00  -b 768k  -r 25  -s 320x240  -aspect 4:3  -vcodec mpeg4 |-f avi -b:v 768k -r 25 -s 320x240 -aspect 4:3 -c:v mpeg4"
  "avi-xvid|avi| -y  -f avi  -ss 00:00:00  -b 600k  -r 25  -s 320x240  -aspect 4:3  -vcodec libxvid  -vtag XVID |-f avi -b:v 600k -r 25 -s 320x240 -aspect 4:3 -c:v libxvid -vtag XVID"
  "mp4-mpeg4|mp4| -y  -f mp4  -ss 00:00:00  -b 768k  -r 25  -s 320x240  -aspect 4:3  -vcodec mpeg4 |-f mp4 -b:v 768k -r 25 -s 320x240 -aspect 4:3 -c:v mpeg4"
  "mp4-h264|mp4| -y  -f mp4  -ss 00:00:00  -b 768k  -r 25  -s 480x272  -aspect 16:9  -vcodec h264 |-f mp4 -b:v 768k -r 25 -s 480x272 -aspect 16:9 -c:v libx264"
)
pictures() { # stated stored
  ffprobe -v error -select_streams v:0 -count_packets -show_entries stream=nb_frames,nb_read_packets -of csv=p=0 "$1" | tr ',' ' '
}

printf "\n%-10s %8s %8s %6s %8s %8s %13s %13s %8s %8s\n" case ours_s ffm_s ratio ours_kB ffm_kB "ours_pics" "ffm_pics" ours_dur ffm_dur
for entry in "${CASES[@]}"; do
  IFS='|' read -r name ext ours theirs <<<"$entry"
  paired_runs "$ext" "$ours" "$theirs"
  ot=$(median <"$WORK/ours.t"); tt=$(median <"$WORK/theirs.t")
  read -r os op <<<"$(pictures "$WORK/ours.$ext")"; read -r ts tp <<<"$(pictures "$WORK/theirs.$ext")"
  printf "%-10s %8.2f %8.2f %6.2f %8d %8d %13s %13s %8.2f %8.2f\n" "$name" "$ot" "$tt" \
    "$(awk -v a="$ot" -v b="$tt" 'BEGIN {print (b > 0 ? a / b : 0)}')" \
    $(($(stat -c %s "$WORK/ours.$ext") / 1024)) $(($(stat -c %s "$WORK/theirs.$ext") / 1024)) \
    "$os/$op" "$ts/$tp" "$(duration "$WORK/ours.$ext")" "$(duration "$WORK/theirs.$ext")"
done
echo "(pics: pictures the file states / video packets it stores)"
