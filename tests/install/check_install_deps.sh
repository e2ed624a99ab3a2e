#!/usr/bin/env bash
# tools/install-deps.sh on a machine where the user is not root and there is no sudo: it prints
# the one apt-get line to run and fails; with everything present it does nothing; and each set
# asks for its own packages (the game's set has no Java, clang or test libraries).
set -euo pipefail
source_dir=$1
stubs=$(mktemp -d)
trap 'rm -rf "$stubs"' EXIT
# Only these commands are on PATH: no sudo, no apt-get.
ln -s "$(command -v grep)" "$stubs/grep"
printf '#!/bin/sh\necho 1000\n' > "$stubs/id"
printf '#!/bin/sh\n[ -n "${INSTALLED:-}" ] && echo "install ok installed"\nexit 0\n' > "$stubs/dpkg-query"
chmod +x "$stubs/id" "$stubs/dpkg-query"
script=$source_dir/tools/install-deps.sh
bash=$(command -v bash)

status=0
play=$(PATH=$stubs "$bash" "$script" play 2>/dev/null) || status=$?
[ "$status" -eq 1 ] || { echo "play: exit $status, expected 1" >&2; exit 1; }
[ "$(printf '%s\n' "$play" | wc -l)" -eq 1 ] || { echo "play: not one line: $play" >&2; exit 1; }
case "$play" in
  "apt-get install --no-install-recommends "*libsdl2-dev*) ;;
  *) echo "play: not an apt-get line: $play" >&2; exit 1 ;;
esac
for unwanted in default-jdk-headless clang libgtest-dev libbenchmark-dev libclang-rt-14-dev xvfb; do
  if printf '%s\n' "$play" | grep -qw -- "$unwanted"; then
    echo "play asks for $unwanted" >&2
    exit 1
  fi
done

status=0
test_line=$(PATH=$stubs "$bash" "$script" 2>/dev/null) || status=$?
[ "$status" -eq 1 ] || { echo "test: exit $status, expected 1" >&2; exit 1; }
for wanted in default-jdk-headless clang libgtest-dev xvfb libsdl2-dev; do
  printf '%s\n' "$test_line" | grep -qw -- "$wanted" || { echo "test lacks $wanted" >&2; exit 1; }
done

INSTALLED=1 PATH=$stubs "$bash" "$script" test > "$stubs/out"
[ ! -s "$stubs/out" ] || { echo "everything present, yet it printed: $(cat "$stubs/out")" >&2; exit 1; }

status=0
PATH=$stubs "$bash" "$script" everything 2>/dev/null || status=$?
[ "$status" -eq 2 ] || { echo "an unknown set: exit $status, expected 2" >&2; exit 1; }
echo "install-deps asks for each set's packages and, without root or sudo, prints the line to run"
