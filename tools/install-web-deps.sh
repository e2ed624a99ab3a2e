#!/usr/bin/env bash
# Installs what the browser build needs, and with `test` (the default) its tests too, and does
# nothing that is already done:
#   tools/install-web-deps.sh build   Debian's emscripten, the source packages of the physics and
#                                     XML libraries (`apt-get source`, with a deb-src entry added
#                                     for Debian's own archive when there is none), both compiled
#                                     to static WebAssembly libraries under build/web/deps/
#   tools/install-web-deps.sh test    that, Debian's chromium and the browser tests' npm packages
#                                     from web/package-lock.json
# tools/web asks for the first, tools/test for the second.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
web=$root/build/web
set_name=${1:-test}
case "$set_name" in
  build|test) ;;
  *) echo "tools/install-web-deps.sh: unknown set '$set_name' (build or test)" >&2; exit 2 ;;
esac

packages=(emscripten dpkg-dev cmake ninja-build optipng)
[ "$set_name" = test ] && packages+=(chromium)
# Node.js runs emscripten's tools and the browser tests; a node already installed (from any
# source) is used as it is.
command -v node >/dev/null && command -v npm >/dev/null || packages+=(nodejs npm)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
updated=0
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}" >&2
  "${sudo[@]}" apt-get update -qq
  updated=1
  "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
fi

# Debian's node packages (acorn for emscripten's optimiser) live here; a node installed from
# elsewhere does not look there by itself.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

# --- source packages, compiled once for WebAssembly
prefix=$web/deps/prefix
if [ ! -f "$prefix/lib/libchipmunk.a" ] || [ ! -f "$prefix/lib/libpugixml.a" ]; then
  if ! apt-get source --print-uris chipmunk >/dev/null 2>&1; then
    # No deb-src entry: one for the same archive and suites as the binary packages.
    list=/etc/apt/sources.list.d/mirajion-deb-src.sources
    echo "adding $list" >&2
    "${sudo[@]}" tee "$list" >/dev/null <<'EOF'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
    updated=0
  fi
  [ "$updated" -eq 1 ] || "${sudo[@]}" apt-get update -qq
  mkdir -p "$web/src"
  for pkg in chipmunk pugixml; do
    if ! ls -d "$web/src/$pkg"-*/ >/dev/null 2>&1; then
      (cd "$web/src" && apt-get source -qq "$pkg" >&2)
    fi
  done
  build_lib() {  # NAME SOURCE-DIR CMAKE-ARGS...
    local name=$1 src=$2
    shift 2
    echo "building $name for WebAssembly" >&2
    emcmake cmake -S "$src" -B "$web/deps/build-$name" -G Ninja -DCMAKE_BUILD_TYPE=None \
      -DCMAKE_INSTALL_PREFIX="$prefix" "$@" >/dev/null
    cmake --build "$web/deps/build-$name" >/dev/null
    cmake --install "$web/deps/build-$name" >/dev/null
  }
  chipmunk_src=$(ls -d "$web/src"/chipmunk-*/ | head -1)
  pugixml_src=$(ls -d "$web/src"/pugixml-*/ | head -1)
  # Plain -O2 as Debian builds it, never the project's release flags (they add -ffast-math, and
  # the physics must compute what the desktop's does, bit for bit); without the debug banner.
  build_lib chipmunk "$chipmunk_src" -DBUILD_DEMOS=OFF -DBUILD_SHARED=OFF -DBUILD_STATIC=ON \
    -DINSTALL_STATIC=ON -DFORCE_CLANG_BLOCKS=OFF -DCMAKE_C_FLAGS="-O2 -DNDEBUG"
  build_lib pugixml "$pugixml_src" -DBUILD_SHARED_LIBS=OFF -DPUGIXML_BUILD_TESTS=OFF \
    -DCMAKE_CXX_FLAGS="-O2"
fi

# --- the browser tests' packages, exactly as the lockfile pins them
if [ "$set_name" = test ] && [ -f web/package-lock.json ] && [ ! -d web/node_modules/puppeteer-core ]; then
  (cd web && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --silent >&2)
fi
