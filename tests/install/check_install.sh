#!/usr/bin/env bash
# Installs the build into a scratch prefix, moves the prefix, and plays a script with the
# installed program: it must find its assets under the prefix; the desktop entry and the
# metainfo (as built, and as built with a project page) must validate without a remark, and the
# icon theme must have every size.
# Usage: check_install.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
source_dir=$1
build_dir=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "$*" >&2; exit 1; }
# A build of the program alone (tools/play builds that target only) makes all the install takes.
if [ -f "$build_dir/build.ninja" ]; then
  ninja -C "$build_dir" -t inputs mirajion | grep -qx 'tools/desktop_icons' ||
    fail "building the program alone leaves out the desktop icons the install takes"
fi
cmake --install "$build_dir" --prefix "$scratch/first" >/dev/null
mv "$scratch/first" "$scratch/moved"
prefix=$scratch/moved
test -x "$prefix/bin/mirajion"
id=io.github.mirajion.mirajion
for size in 16 24 32 48 64 128 256 512; do
  icon=$prefix/share/icons/hicolor/${size}x${size}/apps/$id.png
  test -f "$icon" || fail "no ${size}px icon"
  # A PNG's width and height are the big-endian words at bytes 16 and 20.
  read -r w h < <(od -An -tu1 -j16 -N8 "$icon" |
    awk '{print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8}')
  [ "$w" -eq "$size" ] && [ "$h" -eq "$size" ] || fail "the ${size}px icon is ${w}x$h"
done
entry=$prefix/share/applications/$id.desktop
desktop-file-validate "$entry"
grep -qx "Icon=$id" "$entry" || fail "the desktop entry names another icon"
grep -qx "StartupWMClass=$id" "$entry" || fail "the desktop entry names another window class"
metainfo=$prefix/share/metainfo/$id.metainfo.xml
appstreamcli validate --pedantic --no-net "$metainfo" > "$scratch/validate" ||
  { cat "$scratch/validate" >&2; fail "the metainfo does not validate"; }
grep -q '<url\|<screenshot' "$metainfo" && fail "a metainfo without a project page links to one"
# With a page, it links to it and shows the screenshots published there.
cmake -DPAGE='https://example.org/mirajion/' -DOUT="$scratch/$id.metainfo.xml" \
  -P "$source_dir/packaging/metainfo.cmake"
appstreamcli validate --pedantic --no-net "$scratch/$id.metainfo.xml" > "$scratch/validate" ||
  { cat "$scratch/validate" >&2; fail "the metainfo with a page does not validate"; }
grep -q '<image>https://example.org/mirajion/screenshots/battle.png</image>' \
  "$scratch/$id.metainfo.xml" || fail "no screenshot under the page"
test -f "$prefix/share/man/man6/mirajion.6"
for section in ENVIRONMENT FILES "SEE ALSO"; do
  grep -q "^\.SH \"\?$section" "$prefix/share/man/man6/mirajion.6" || fail "the man page has no $section"
done
test -f "$prefix/share/doc/mirajion/LICENSE"
printf 'start title\nframes 2\nscreenshot %s/title.png\n' "$scratch" > "$scratch/s.txt"
env -u MIRAJION_ASSET_DIR "$prefix/bin/mirajion" --headless --script "$scratch/s.txt" \
  --profile "$scratch/profile" 2> "$scratch/err"
if grep -q 'cannot load' "$scratch/err"; then
  cat "$scratch/err" >&2
  exit 1
fi
test -s "$scratch/title.png"
echo "installed program found its assets under $prefix"
