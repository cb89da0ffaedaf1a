#!/usr/bin/env bash
# cmake --install into a fresh prefix, then check what a desktop sees and what a user gets.
set -euo pipefail
build=$1
source=$2
work=$(mktemp -d)
pid=
cleanup() {
  [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null

# The layout: programs in libexec/corvane, data in share/corvane, corvane on the PATH.
for f in bin/corvane bin/corvane-profile bin/corvane-batch libexec/corvane/corvane libexec/corvane/roza9d.exe \
         share/man/man1/corvane-batch.1 \
         libexec/corvane/pendrel share/corvane/language/en.ini share/corvane/language/gb.ini \
         share/corvane/profile share/corvane/skins share/corvane/splash-en.bmp \
         share/applications/org.corvane.Corvane.desktop share/metainfo/org.corvane.Corvane.metainfo.xml \
         share/icons/hicolor/scalable/apps/corvane.svg share/icons/hicolor/48x48/apps/corvane.png \
         share/icons/hicolor/256x256/apps/corvane.png; do
  [ -e "$prefix/$f" ] || fail "missing after install: $f"
done
[ -x "$prefix/bin/corvane" ] || fail "bin/corvane is not executable"
# The installed batch program finds its profiles through the link in bin/.
"$prefix/bin/corvane-batch" --list-profiles | grep -q 'MP3 Audio' || fail "the installed corvane-batch lists no profiles"
# Only what ships: no benchmark or test programs.
extra=$(find "$prefix" -name 'bench_*' -o -name '*_test*' | head -3)
[ -z "$extra" ] || fail "installed but not shipped: $extra"

desktop-file-validate "$prefix/share/applications/org.corvane.Corvane.desktop" || fail "desktop file"
appstreamcli validate --no-net "$prefix/share/metainfo/org.corvane.Corvane.metainfo.xml" >/dev/null || fail "metainfo"
grep -q '^MimeType=.*video/mp4;' "$prefix/share/applications/org.corvane.Corvane.desktop" || fail "no video/mp4 in MimeType"
grep -q '^Exec=corvane %F$' "$prefix/share/applications/org.corvane.Corvane.desktop" || fail "Exec line"

# The installed program starts with a file argument (as "Open with" starts it); its settings go
# to XDG_CONFIG_HOME, never into the installed folder.
clip="$work/my clip.mp4"
ffmpeg -v error -f lavfi -i testsrc=duration=1:size=160x120:rate=25 -c:v mpeg4 "$clip"
export HOME=$work/home XDG_CONFIG_HOME=$work/config QT_QPA_PLATFORM=offscreen
mkdir -p "$HOME"
"$prefix/bin/corvane" "$clip" >"$work/out.txt" 2>&1 &
pid=$!
for _ in $(seq 1 50); do
  [ -d "$XDG_CONFIG_HOME/corvane" ] && break
  sleep 0.1
done
sleep 1
kill -0 "$pid" 2>/dev/null || { cat "$work/out.txt" >&2; fail "the installed program ended at start"; }
[ -d "$XDG_CONFIG_HOME/corvane" ] || fail "no settings folder under XDG_CONFIG_HOME"
[ ! -e "$prefix/libexec/corvane/config.ini" ] || fail "config.ini written into the installed program folder"
kill -TERM "$pid"
wait "$pid" 2>/dev/null || true
pid=
[ ! -e "$prefix/libexec/corvane/config.ini" ] || fail "config.ini written into the installed program folder"

# The .deb: built by CPack from the same install rules.
(cd "$build" && cpack -G DEB -B "$work/deb" >/dev/null) || fail "cpack"
deb=$(ls "$work"/deb/*.deb | head -1)
[ -n "$deb" ] || fail "no .deb made"
contents=$(dpkg-deb -c "$deb")
for f in ./usr/bin/corvane ./usr/libexec/corvane/roza9d.exe ./usr/share/corvane/language/en.ini \
         ./usr/share/applications/org.corvane.Corvane.desktop ./usr/share/icons/hicolor/48x48/apps/corvane.png; do
  grep -q " $f\( ->\|$\)" <<<"$contents" || fail "not in the .deb: $f"
done
dpkg-deb -f "$deb" Depends | grep -q 'libavcodec' || fail "the .deb does not depend on the libraries it links"
echo "install test: all checks passed"
