#!/usr/bin/env bash
# The game alone, built as a distribution's packager builds it: tests and benchmarks off, no Java
# development kit in sight, build type None with the distribution's compiler flags (when
# dpkg-buildflags is there) and warnings not made errors, in Debian's games layout (program in
# games/, data in share/games/). It must configure, build the program without the JNI headers
# and play a script; installed, it must find its assets with the build's own copy gone, from the
# prefix it was installed in and from a moved one, keep the desktop's files where the desktop
# looks for them, and stop with one line when its asset folder is gone.
# Usage: check_game_build.sh SOURCE_DIR BUILD_DIR ASSET_DIR
set -euo pipefail
source_dir=$1
out=$2/game-only
asset_dir=$3
empty=$(mktemp -d)
trap 'rm -rf "$empty"' EXIT
fail() { echo "$*" >&2; exit 1; }
if command -v dpkg-buildflags >/dev/null 2>&1; then
  export CFLAGS="$(dpkg-buildflags --get CFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
  export CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
  export LDFLAGS="$(dpkg-buildflags --get LDFLAGS)"
fi
export JAVA_HOME=$empty
# The build's asset folder is a copy that goes away once installed.
staged=$out/staged-assets
prefix=$out/prefix
rm -rf "$staged" "$prefix"
mkdir -p "$out"
cp -r "$asset_dir" "$staged"
cmake -S "$source_dir" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=None -DMIRAJION_TESTS=OFF \
  -DMIRAJION_BENCH=OFF -DMIRAJION_BUILD_ASSETS=OFF -DMIRAJION_ASSET_DIR="$staged" \
  -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_INSTALL_BINDIR=games \
  -DCMAKE_INSTALL_DATADIR=share/games \
  -DJAVA_HOME="$empty" -DCMAKE_DISABLE_FIND_PACKAGE_JNI=ON -DCMAKE_DISABLE_FIND_PACKAGE_Java=ON \
  > "$empty/configure.log"
grep -q "No JNI headers" "$empty/configure.log" || { cat "$empty/configure.log" >&2; exit 1; }
cmake --build "$out" --target mirajion > "$empty/build.log" || { tail -40 "$empty/build.log" >&2; exit 1; }
if grep -q '/jvm/' "$out/compile_commands.json"; then
  fail "the game's build reached for the Java development kit"
fi
printf 'frames 20\ntap 240 216\nframes 100\ndump\nquit\n' > "$empty/s.txt"
plays() {  # PROGRAM: plays the script into the stage select with every asset found
  env -u MIRAJION_ASSET_DIR "$1" --headless --script "$empty/s.txt" --profile "$empty/profile" \
    > "$empty/dump" 2> "$empty/err" || { cat "$empty/err" >&2; fail "$1 did not play"; }
  grep -q '"scene":"stage"' "$empty/dump" || { cat "$empty/dump" >&2; fail "$1: no stage select"; }
  if grep -q 'cannot load' "$empty/err"; then cat "$empty/err" >&2; fail "$1 missed assets"; fi
}
plays "$out/mirajion"

cmake --install "$out" > /dev/null
rm -rf "$staged"
for f in games/mirajion share/games/mirajion/assets/title.png \
    share/applications/io.github.mirajion.mirajion.desktop \
    share/metainfo/io.github.mirajion.mirajion.metainfo.xml \
    share/icons/hicolor/256x256/apps/io.github.mirajion.mirajion.png share/man/man6/mirajion.6; do
  test -e "$prefix/$f" || fail "not installed: $f"
done
test ! -e "$prefix/share/games/applications" || fail "the desktop entry followed the data folder"
plays "$prefix/games/mirajion"
# From elsewhere the program knows where it was installed.
mkdir "$empty/elsewhere"
cp "$prefix/games/mirajion" "$empty/elsewhere/"
plays "$empty/elsewhere/mirajion"
# With the installed assets gone too, there is nothing to play with: one line and exit 1.
rm -rf "$prefix/share/games/mirajion/assets"
status=0
env -u MIRAJION_ASSET_DIR "$prefix/games/mirajion" --headless --script "$empty/s.txt" \
  --profile "$empty/profile2" > "$empty/dump" 2> "$empty/err" || status=$?
[ "$status" -eq 1 ] || fail "no assets: exit $status, expected 1"
[ "$(wc -l < "$empty/err")" -eq 1 ] || { cat "$empty/err" >&2; fail "no assets: not one line"; }
grep -q "cannot find the game's assets" "$empty/err" || { cat "$empty/err" >&2; fail "no assets: no reason"; }
test ! -e "$empty/profile2" || fail "no assets: a profile was written"
echo "the game alone builds without Java in the games layout, installs and finds its assets"
