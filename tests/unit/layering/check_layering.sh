#!/bin/bash
# check_layering.sh LAYERING_TXT SOURCE_ROOT QTWIDGETS_INCLUDE_DIR
# LAYERING_TXT (written by this folder's CMakeLists.txt) lists each library's files and what it
# links, every library marked "free" (may not use widgets) or "window". Prints who includes whom
# and fails when a widget-free library includes a Qt Widgets header or a window library's header,
# or links Qt Widgets or a window library, however indirectly.
set -u
list=$1 root=$2 widgets=$3
[ -d "$widgets" ] || { echo "Qt Widgets headers not found at '$widgets'"; exit 1; }

declare -A owner kind edges
while read -r what target k path; do
  kind[$target]=$k
  [ "$what" = file ] && owner[${path#"$root"/}]=$target
done < "$list"

failures=0
fail() { echo "FORBIDDEN: $*"; failures=$((failures + 1)); }

while read -r what target k path; do
  if [ "$what" = link ]; then
    if [ "$k" = free ]; then
      case $path in
        Qt6::Widgets) fail "$target links Qt Widgets" ;;
        *) [ "${kind[$path]:-}" = window ] && fail "$target links the window library $path" ;;
      esac
    fi
    continue
  fi
  folder=$(dirname "${path#"$root"/}")
  while read -r inc; do
    case $inc in
      '<'*)
        name=${inc#<}; name=${name%>}
        if [[ $name == QtWidgets/* ]] || { [[ $name == Q* && $name != */* ]] && [ -e "$widgets/$name" ]; }; then
          edges[$target]+=" Qt-Widgets"
          [ "$k" = free ] && fail "${path#"$root"/} includes <$name>"
        fi ;;
      '"'*)
        name=${inc#\"}; name=${name%\"}
        [[ $name == */* ]] || name=$folder/$name
        to=${owner[$name]:-}
        if [ -n "$to" ] && [ "$to" != "$target" ]; then
          edges[$target]+=" $to"
          [ "$k" = free ] && [ "${kind[$to]}" = window ] && fail "${path#"$root"/} includes the window header $name"
        fi ;;
    esac
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*\([<"][^>"]*[>"]\).*/\1/p' "$path")
done < "$list"

echo "Who includes whom (a library, then the libraries whose headers it includes):"
for t in $(printf '%s\n' "${!kind[@]}" | sort); do
  printf '  %-24s %-7s ->%s\n' "$t" "(${kind[$t]})" "$(tr ' ' '\n' <<< "${edges[$t]:-}" | sort -u | tr '\n' ' ')"
done
[ "$failures" -eq 0 ] && echo "No forbidden arrow." && exit 0
echo "$failures forbidden arrows: a widget-free library must not reach widgets or the windows."
exit 1
