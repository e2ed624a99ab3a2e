#!/usr/bin/env bash
# Installs the build into a scratch prefix, moves the prefix, and plays a script with the
# installed program: it must find its assets under the prefix, and the desktop entry and the
# metainfo must validate.
set -euo pipefail
build_dir=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cmake --install "$build_dir" --prefix "$scratch/first" >/dev/null
mv "$scratch/first" "$scratch/moved"
prefix=$scratch/moved
test -x "$prefix/bin/mirajion"
test -f "$prefix/share/icons/hicolor/256x256/apps/mirajion.png"
desktop-file-validate "$prefix/share/applications/io.github.mirajion.mirajion.desktop"
appstreamcli validate --no-net "$prefix/share/metainfo/io.github.mirajion.mirajion.metainfo.xml" >/dev/null
test -f "$prefix/share/man/man6/mirajion.6"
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
