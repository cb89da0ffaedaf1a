# shellcheck shell=bash
# Helpers shared by the encoder benchmarks (sourced; expects WORK to be set).

median() { sort -g | awk '{v[NR]=$1} END {if (NR%2) print v[(NR+1)/2]; else print (v[NR/2]+v[NR/2+1])/2}'; }
measure() { # out-file-for-"seconds kB" command...
  local record=$1; shift
  /usr/bin/time -f "%e %M" -o "$record" "$@" </dev/null >/dev/null 2>"$WORK/last.log" || { cat "$WORK/last.log" >&2; return 1; }
}
duration() { ffprobe -v error -show_entries format=duration -of csv=p=0 "$1"; }
