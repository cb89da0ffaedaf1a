#!/usr/bin/env bash
# How long "roza9d.exe -probe FILE" takes, which the converter waits for before each file's
# encoder when the aspect is "auto"; ffprobe on the same files for comparison, and
# "roza9d.exe -h" for the bare start of the program.
# Usage: bench/probe/run_probe_bench.sh [BUILD_DIR] [RUNS] [MEDIA_DIR]
#        (defaults: build, 5, ../shared/media beside the repository)
set -euo pipefail

BUILD_DIR=${1:-build}
RUNS=${2:-5}
HERE=$(cd "$(dirname "$0")/../.." && pwd)
MEDIA=${3:-$HERE/../shared/media}
ENCODER="$BUILD_DIR/bin/roza9d.exe"
[ -x "$ENCODER" ] || { echo "no encoder at $ENCODER; build the roza9d.exe target first" >&2; exit 1; }
[ -d "$MEDIA" ] || { echo "no media corpus at $MEDIA; name the folder as the third argument" >&2; exit 1; }
command -v ffprobe >/dev/null || { echo "needs ffprobe" >&2; exit 1; }

# Wall time of one run in milliseconds.
ms() {
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null 2>&1 || true
  end=$(date +%s%N)
  echo $(((end - start) / 1000000))
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

printf '%-42s %8s %8s\n' file "ours ms" "ffprobe ms"
all_ours=()
worst=0
start_only=$(for _ in $(seq "$RUNS"); do ms "$ENCODER" -h; done | median)
for f in "$MEDIA"/*; do
  case "$f" in *.md) continue ;; esac
  ours=$(for _ in $(seq "$RUNS"); do ms "$ENCODER" -probe "$f"; done | median)
  theirs=$(for _ in $(seq "$RUNS"); do ms ffprobe -v error -show_streams -show_format "$f"; done | median)
  printf '%-42s %8d %8d\n' "$(basename "$f")" "$ours" "$theirs"
  all_ours+=("$ours")
  [ "$ours" -gt "$worst" ] && worst=$ours
done
echo
echo "program start alone (-h): ${start_only} ms"
echo "median probe over the corpus: $(printf '%s\n' "${all_ours[@]}" | median) ms; slowest file: ${worst} ms"
