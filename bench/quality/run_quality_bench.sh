#!/usr/bin/env bash
# Size and SSIM of roza9d.exe's constant-quality encodes at candidate CRF values, for the four
# encoders that have quality steps (engine/QualitySteps.h), so the steps can be chosen by what
# they give rather than by habit. Each source is cut to a short 720p reference (lossless FFV1,
# at a constant frame rate, so the encoder neither adds nor drops a picture and the two compare
# picture by picture); the encoder converts the reference as a profile would (its own speed settings, -crf, -b 0 for
# VP9) and ffmpeg's ssim filter compares the output with the reference.
# Usage: bench/quality/run_quality_bench.sh [BUILD_DIR] [SECONDS] [MEDIA_DIR]
#        (defaults: build, 2, ../shared/media beside the repository)
set -euo pipefail

BUILD_DIR=${1:-build}
SECONDS_EACH=${2:-2}
HERE=$(cd "$(dirname "$0")/../.." && pwd)
MEDIA=${3:-$HERE/../shared/media}
ENCODER="$BUILD_DIR/bin/roza9d.exe"
[ -x "$ENCODER" ] || { echo "no encoder at $ENCODER; build the roza9d.exe target first" >&2; exit 1; }
[ -d "$MEDIA" ] || { echo "no media corpus at $MEDIA; name the folder as the third argument" >&2; exit 1; }
command -v ffmpeg >/dev/null || { echo "needs ffmpeg (for the references and the ssim filter)" >&2; exit 1; }

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

# Name, source and the second to cut from; a source that is not there is left out with a word.
# The corpus's real video clips are short (a broadcast, a camcorder's interlaced 1080, a phone
# filmed upright); each is taken whole up to SECONDS.
SOURCES=(
  "broadcast|$MEDIA/mpeg2-1080p-mp2.ts|0"
  "camcorder|$MEDIA/avchd-1080i-ac3.mts|0"
  "phone|$MEDIA/iphonexr-hevc-1080p60-rot90.mov|0"
  "mandelbrot|lavfi:mandelbrot=size=1280x720:rate=25|0"
)
# Encoder, extension, candidate CRF values.
CODECS=(
  "libx264|mp4|18 20 23 27 30"
  "libx265|mp4|20 22 26 30 34"
  "libvpx-vp9|webm|28 32 36 40 44"
  "libsvtav1|mkv|25 30 35 40 45"
)
FIT="scale=w=1280:h=720:force_original_aspect_ratio=decrease:force_divisible_by=2"

duration() { ffprobe -v error -show_entries format=duration -of csv=p=0 "$1"; }
frames() { ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of csv=p=0 "$1"; }
# Pictures are paired by their order, not their times: the MP4 muxer evens out the source's
# uneven times, and pairing by time would then compare neighbouring pictures now and then.
ssim() { # output reference
  ffmpeg -hide_banner -nostdin -v info -i "$1" -i "$2" \
    -lavfi "[0:v]settb=1/25,setpts=N[a];[1:v]settb=1/25,setpts=N[b];[a][b]ssim" -f null - 2>&1 |
    sed -n 's/.*All:\([0-9.]*\).*/\1/p' | tail -1
}

printf '%-11s %-11s %4s %9s %8s %6s\n' source encoder crf "kbit/s" SSIM "enc s"
for entry in "${SOURCES[@]}"; do
  IFS='|' read -r name src from <<<"$entry"
  ref="$WORK/$name.mkv"
  if [[ $src == lavfi:* ]]; then
    ffmpeg -hide_banner -nostdin -v error -f lavfi -i "${src#lavfi:}" -t "$SECONDS_EACH" -c:v ffv1 "$ref"
  elif [ -f "$src" ]; then
    ffmpeg -hide_banner -nostdin -v error -ss "$from" -i "$src" -t "$SECONDS_EACH" -an -vf "$FIT" -fps_mode cfr \
      -c:v ffv1 "$ref"
  else
    echo "(no $src: $name left out)"
    continue
  fi
  for codec in "${CODECS[@]}"; do
    IFS='|' read -r enc ext values <<<"$codec"
    for crf in $values; do
      out="$WORK/$name-$enc-$crf.$ext"
      zero=()
      [ "$enc" = libvpx-vp9 ] && zero=(-b 0)
      start=$(date +%s%N)
      "$ENCODER" -i "$ref" -y -vcodec "$enc" -crf "$crf" "${zero[@]}" -an "$out" 2>"$WORK/log" ||
        { cat "$WORK/log" >&2; exit 1; }
      secs=$(( ($(date +%s%N) - start) / 10000000 ))
      [ "$(frames "$out")" = "$(frames "$ref")" ] || echo "($out: not as many pictures as its reference)"
      kbits=$(awk -v b="$(stat -c %s "$out")" -v s="$(duration "$ref")" 'BEGIN { printf "%d", b * 8 / 1000 / s }')
      printf '%-11s %-11s %4s %9s %8s %3d.%02d\n' "$name" "$enc" "$crf" "$kbits" "$(ssim "$out" "$ref")" \
        $((secs / 100)) $((secs % 100))
    done
  done
done
