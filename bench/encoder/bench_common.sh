# shellcheck shell=bash
# Helpers shared by the encoder benchmarks (sourced; expects WORK to be set).

median() { sort -g | awk '{v[NR]=$1} END {if (NR%2) print v[(NR+1)/2]; else print (v[NR/2]+v[NR/2+1])/2}'; }
measure() { # out-file-for-"seconds kB" command...
  local record=$1; shift
  /usr/bin/time -f "%e %M" -o "$record" "$@" </dev/null >/dev/null 2>"$WORK/last.log" || { cat "$WORK/last.log" >&2; return 1; }
}
duration() { ffprobe -v error -show_entries format=duration -of csv=p=0 "$1"; }
# Paired runs of our encoder and the ffmpeg command on $SRC (RUNS of each, who goes first
# alternating so that warm caches favour neither): wall seconds into $WORK/ours.t and
# $WORK/theirs.t, peak kB into $WORK/ours.m and $WORK/theirs.m, outputs $WORK/ours.EXT and
# $WORK/theirs.EXT. The option texts are split into words on purpose, as the converter's runner does.
paired_runs() { # ext our-options ffmpeg-options
  local ext=$1 ours=$2 theirs=$3 i who secs kb
  : >"$WORK/ours.t"; : >"$WORK/theirs.t"; : >"$WORK/ours.m"; : >"$WORK/theirs.m"
  for ((i = 0; i < RUNS; i++)); do
    for who in $([ $((i % 2)) -eq 0 ] && echo "ours theirs" || echo "theirs ours"); do
      if [ "$who" = ours ]; then
        # shellcheck disable=SC2086
        measure "$WORK/rec" "$ENCODER" -i "$SRC" $ours "$WORK/ours.$ext"
      else
        # shellcheck disable=SC2086
        measure "$WORK/rec" ffmpeg -hide_banner -nostdin -v error -y -i "$SRC" $theirs "$WORK/theirs.$ext"
      fi
      read -r secs kb <"$WORK/rec"
      echo "$secs" >>"$WORK/$who.t"
      echo "$kb" >>"$WORK/$who.m"
    done
  done
}
