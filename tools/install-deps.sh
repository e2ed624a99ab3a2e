#!/usr/bin/env bash
# Installs the Debian packages a set of work needs; does nothing when all are present.
#   tools/install-deps.sh play   building and running the game (tools/play)
#   tools/install-deps.sh test   that and everything the tests, sanitizer, fuzz and benchmark
#                                builds need (tools/test, tools/web); the default
# As root it installs them; otherwise through sudo when there is one, else it prints the one
# apt-get line to run as root and fails.
set -euo pipefail

set_name=${1:-test}
play=(
  cmake ninja-build pkg-config g++
  libsdl2-dev libsdl2-image-dev libsdl2-mixer-dev libsdl2-ttf-dev libfontconfig-dev libjpeg-dev libpng-dev
  libchipmunk-dev libpugixml-dev
  fonts-noto-cjk fonts-ipafont-gothic fonts-liberation2
  libmp3lame-dev
  libcpp-httplib-dev  # the online board's web client
)
# The tests and their tools: GoogleTest and the benchmarks' library, clang with its fuzzer and
# sanitizer runtime, the formatter, a virtual display for the window tests and the tools that read
# its windows, the desktop entry and metainfo validators, and a Java development kit for the
# bridge's test against a real VM.
# The board's server (its two databases) and the PostgreSQL server its tests start.
test=(
  clang clang-format libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth x11-utils desktop-file-utils appstream
  default-jdk-headless
  libsqlite3-dev libpq-dev postgresql
)
case "$set_name" in
  play) packages=("${play[@]}") ;;
  test) packages=("${play[@]}" "${test[@]}") ;;
  *) echo "tools/install-deps.sh: unknown set '$set_name' (play or test)" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

install_line="apt-get install --no-install-recommends ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  sudo=()
elif command -v sudo >/dev/null 2>&1; then
  sudo=(sudo)
else
  echo "tools/install-deps.sh: missing Debian packages; as root, run:" >&2
  echo "$install_line"
  exit 1
fi
echo "installing: ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
