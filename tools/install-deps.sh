#!/usr/bin/env bash
# Installs the Debian packages the build, the game and the tests need; does nothing when all
# are present. Called by tools/play and tools/test.
set -euo pipefail

packages=(
  cmake ninja-build pkg-config g++ clang clang-format
  libsdl2-dev libsdl2-image-dev libsdl2-mixer-dev libsdl2-ttf-dev libfontconfig-dev
  libchipmunk-dev libpugixml-dev libgtest-dev libgmock-dev libbenchmark-dev
  fonts-noto-cjk fonts-ipafont-gothic fonts-liberation2
  libmp3lame-dev
  xvfb xauth desktop-file-utils appstream
  default-jdk-headless
  libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "installing: ${missing[*]}" >&2
if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
