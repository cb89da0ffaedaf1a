#!/usr/bin/env bash
# corvane-batch on "many machines": the README's recipe, run as the README shows it, spreads
# files with hard names over two SSH logins; each converts its share and the outputs come back.
# The logins are ssh_stand_in.sh (GNU parallel's $PARALLEL_SSH): each host is a folder of its
# own, reached only through the command parallel runs and the files rsync moves, as over ssh.
# Usage: parallel_ssh_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
BUILD=$(cd "$1" && pwd)
SOURCE=$(cd "$2" && pwd)
BATCH="$BUILD/bin/corvane-batch"

fail() { echo "FAILED: $*" >&2; exit 1; }
for p in parallel rsync ffmpeg ffprobe; do command -v $p >/dev/null || fail "no $p (scripts/setup.sh installs it)"; done
[ -x "$BATCH" ] || fail "no $BATCH: build the corvane-batch target"

WORK=$(mktemp -d "${TMPDIR:-/tmp}/corvane-parallel-XXXXXX")
# KEEP_WORK=1 keeps the folder (hosts, sources, events) to look into after a failure.
trap '[ -n "${KEEP_WORK-}" ] || rm -rf "$WORK"' EXIT

# The recipe: the first block after the README's heading, word for word.
RECIPE=$(awk '/^### Converting on many machines/ { on = 1; next }
              on && /^```/ { if (inside) exit; inside = 1; next }
              inside { print }' "$SOURCE/README.md")
grep -q 'parallel' <<<"$RECIPE" || fail "no recipe under \"### Converting on many machines\" in README.md"
# The manual page shows the same command: each of its lines, roff's escapes undone.
MAN_TEXT=$(sed -e 's/\\-/-/g' -e 's/\\\\/\\/g' "$SOURCE/batch/corvane-batch.1")
while IFS= read -r line; do
  grep -qxF -- "$line" <<<"$MAN_TEXT" || fail "batch/corvane-batch.1 does not show the README's line: $line"
done < <(sed -n '/parallel/,/corvane-batch/p' <<<"$RECIPE")

# The recipe works in ~/Videos/lectures; every host has corvane-batch on its PATH.
export HOME="$WORK/home"
LECTURES="$HOME/Videos/lectures"
mkdir -p "$LECTURES" "$WORK/hosts"
export PARALLEL_SSH="$SOURCE/tests/e2e/batch/ssh_stand_in.sh" STAND_IN_HOSTS="$WORK/hosts"
export STAND_IN_PATH="$BUILD/bin:/usr/local/bin:/usr/bin:/bin"

# Names a shell, rsync or an option parser could take for something else.
NAMES=(
  'plain'
  'two  blanks'
  'double"quote'
  "single'quote"
  'back\slash'
  'what?'
  'star*'
  '~tilde'
  '-leading-dash'
  $'line\nfeed'
  'dollar $HOME `true`; & |'
)
ffmpeg -v error -y -f lavfi -i "testsrc=size=160x120:rate=25:duration=1" -f lavfi -i "sine=duration=1" \
  -c:v mpeg4 -c:a mp3 "$WORK/clip.mkv"
for n in "${NAMES[@]}"; do cp -- "$WORK/clip.mkv" "$LECTURES/$n.mkv"; done
touch -d '2001-02-03 04:05:06' "$LECTURES"/*.mkv

(cd "$LECTURES" && bash -euo pipefail -c "$RECIPE") >"$WORK/recipe.out" 2>"$WORK/recipe.err" ||
  fail "the recipe failed: $(cat "$WORK/recipe.err")"

cd "$LECTURES"
for n in "${NAMES[@]}"; do
  shown=$(printf '%q' "$n")
  # The source as it was: same bytes, same time.
  cmp -s -- "$n.mkv" "$WORK/clip.mkv" || fail "the source $shown.mkv changed"
  [ "$(stat -c %Y -- "$n.mkv")" = "$(date -d '2001-02-03 04:05:06' +%s)" ] || fail "the source $shown.mkv was touched"
  [ -s "$n.mp4" ] || fail "$shown.mp4 did not come back; stderr: $(cat "$WORK/recipe.err")"
  codec=$(ffprobe -v error -select_streams v:0 -show_entries stream=codec_name -of csv=p=0 "file:$n.mp4")
  [ "$codec" = mpeg4 ] || fail "$shown.mp4 holds '$codec', not mpeg4"
done
# Nothing else: no stray working files, no file under a mangled name.
count=$(find . -mindepth 1 -printf x | wc -c)
[ "$count" -eq $((2 * ${#NAMES[@]} + 1)) ] || fail "expected the sources, their outputs and events.jsonl, found: $(ls -A)"
# The hosts keep nothing (--cleanup).
left=$(find "$WORK/hosts" -type f -printf '%P\n')
[ -z "$left" ] || fail "left on the hosts: $left"
summaries=$(grep -c '"event":"summary"' events.jsonl)
converted=$(grep '"event":"summary"' events.jsonl | grep -o '"converted":[0-9]*' | cut -d: -f2 | awk '{s += $1} END {print s + 0}')
[ "$summaries" -eq ${#NAMES[@]} ] && [ "$converted" -eq ${#NAMES[@]} ] ||
  fail "summaries $summaries, converted $converted: $(cat events.jsonl)"
# The recipe's last line shows the summaries.
[ "$(grep -c '"event":"summary"' "$WORK/recipe.out")" -eq ${#NAMES[@]} ] || fail "the recipe showed: $(cat "$WORK/recipe.out")"
echo "${#NAMES[@]} files with hard names converted over two SSH logins and returned"
