#!/usr/bin/env bash
# Compares roza9d.exe with the ffmpeg command on the same input and the same output settings.
# Usage: bench/encoder/run_bench.sh [BUILD_DIR] [RUNS]   (defaults: build, 5)
# Prints, per case, the median wall time of paired runs, the ratio ours/ffmpeg, the peak
# memory, and output size and duration side by side.
set -euo pipefail

BUILD_DIR=${1:-build}
RUNS=${2:-5}
ENCODER="$BUILD_DIR/bin/roza9d.exe"
[ -x "$ENCODER" ] || { echo "no encoder at $ENCODER; build the roza9d.exe target first" >&2; exit 1; }
command -v ffmpeg >/dev/null && command -v ffprobe >/dev/null || { echo "needs ffmpeg and ffprobe" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (Debian package: time)" >&2; exit 1; }

WORK=$(mktemp -d "${TMPDIR:-/tmp}/roza9d-bench-XXXXXX")
trap 'rm -rf "$WORK"' EXIT

SRC="$WORK/source.mp4"
echo "making a 60 s 640x480 H.264/AAC source..."
ffmpeg -hide_banner -v error -y -f lavfi -i testsrc2=size=640x480:rate=25 \
  -f lavfi -i "sine=frequency=440:sample_rate=44100,pan=stereo|c0=c0|c1=c0" -t 60 \
  -c:v libx264 -preset fast -pix_fmt yuv420p -b:v 1500k -c:a aac -b:a 128k "$SRC"

# name | extension | our options (as the converter writes them, after the input) | ffmpeg's options
CASES=(
  "a-mpeg4-mp3-mp4|mp4| -y  -f mp4  -ss 00:00:00  -b 768k  -r 25  -s 320x240  -aspect 4:3  -vcodec mpeg4  -ab 128k  -ar 44100  -ac 2  -acodec mp3 |-f mp4 -b:v 768k -r 25 -s 320x240 -aspect 4:3 -c:v mpeg4 -b:a 128k -ar 44100 -ac 2 -c:a libmp3lame"
  "b-h264-aac-mp4|mp4| -y  -f mp4  -ss 00:00:00  -b 768k  -r 25  -s 480x272  -aspect 16:9  -vcodec h264  -ab 128k  -ar 44100  -ac 2  -acodec aac |-f mp4 -b:v 768k -r 25 -s 480x272 -aspect 16:9 -c:v libx264 -b:a 128k -ar 44100 -ac 2 -c:a aac"
  "c-mp3-audio|mp3| -y  -f mp3  -ss 00:00:00  -vn  -ab 128k  -ar 44100  -ac 2  -acodec mp3 |-f mp3 -vn -b:a 128k -ar 44100 -ac 2 -c:a libmp3lame"
  "d-h263-amr-3gp|3gp| -y  -f 3gp  -ss 00:00:00  -b 128k  -r 15  -s 176x144  -aspect 4:3  -vcodec h263  -ab 12.2k  -ar 8000  -ac 1  -acodec amr_nb |-f 3gp -b:v 128k -r 15 -s 176x144 -aspect 4:3 -c:v h263 -b:a 12.2k -ar 8000 -ac 1 -c:a libopencore_amrnb"
)

# shellcheck source=bench_common.sh
. "$(dirname "$0")/bench_common.sh"

printf "\n%-16s %9s %9s %6s %10s %10s %10s %10s %9s %9s\n" case ours_s ffmpeg_s ratio ours_MB ffmpeg_MB ours_kB ffmpeg_kB ours_dur ffm_dur
for entry in "${CASES[@]}"; do
  IFS='|' read -r name ext ours theirs <<<"$entry"
  paired_runs "$ext" "$ours" "$theirs"
  ot=$(median <"$WORK/ours.t"); tt=$(median <"$WORK/theirs.t")
  om=$(median <"$WORK/ours.m"); tm=$(median <"$WORK/theirs.m")
  printf "%-16s %9.2f %9.2f %6.2f %10.1f %10.1f %10d %10d %9.2f %9.2f\n" "$name" "$ot" "$tt" \
    "$(awk -v a="$ot" -v b="$tt" 'BEGIN {print (b > 0 ? a / b : 0)}')" \
    "$(awk -v k="$om" 'BEGIN {print k / 1024}')" "$(awk -v k="$tm" 'BEGIN {print k / 1024}')" \
    $(($(stat -c %s "$WORK/ours.$ext") / 1024)) $(($(stat -c %s "$WORK/theirs.$ext") / 1024)) \
    "$(duration "$WORK/ours.$ext")" "$(duration "$WORK/theirs.$ext")"
done
