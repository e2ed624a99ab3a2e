#!/usr/bin/env bash
# The game alone, built as a distribution's packager builds it: tests and benchmarks off, no Java
# development kit in sight, build type None with the distribution's compiler flags (when
# dpkg-buildflags is there) and warnings not made errors. It must configure, build the program
# without the JNI headers and play a script.
# Usage: check_game_build.sh SOURCE_DIR BUILD_DIR ASSET_DIR
set -euo pipefail
source_dir=$1
out=$2/game-only
asset_dir=$3
empty=$(mktemp -d)
trap 'rm -rf "$empty"' EXIT
if command -v dpkg-buildflags >/dev/null 2>&1; then
  export CFLAGS="$(dpkg-buildflags --get CFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
  export CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
  export LDFLAGS="$(dpkg-buildflags --get LDFLAGS)"
fi
export JAVA_HOME=$empty
cmake -S "$source_dir" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=None -DMIRAJION_TESTS=OFF \
  -DMIRAJION_BENCH=OFF -DMIRAJION_BUILD_ASSETS=OFF -DMIRAJION_ASSET_DIR="$asset_dir" \
  -DJAVA_HOME="$empty" -DCMAKE_DISABLE_FIND_PACKAGE_JNI=ON -DCMAKE_DISABLE_FIND_PACKAGE_Java=ON \
  > "$empty/configure.log"
grep -q "No JNI headers" "$empty/configure.log" || { cat "$empty/configure.log" >&2; exit 1; }
cmake --build "$out" --target mirajion > "$empty/build.log" || { tail -40 "$empty/build.log" >&2; exit 1; }
if grep -q '/jvm/' "$out/compile_commands.json"; then
  echo "the game's build reached for the Java development kit" >&2
  exit 1
fi
printf 'frames 20\ntap 240 216\nframes 100\ndump\nquit\n' > "$empty/s.txt"
"$out/mirajion" --headless --script "$empty/s.txt" --profile "$empty/profile" > "$empty/dump"
grep -q '"scene":"stage"' "$empty/dump" || { cat "$empty/dump" >&2; exit 1; }
echo "the game alone builds without a Java development kit and plays"
