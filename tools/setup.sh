#!/usr/bin/env bash
# Installs everything both builds and their tests need on Debian 12 (run as root).
# Idempotent: a second run only checks and returns.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/apt-sources.sh"

MINGW_PREFIX=/opt/vesk-deps/i686-w64-mingw32
STAMP=/opt/vesk-deps/.setup-v1

PACKAGES=(
  build-essential cmake ninja-build git pkg-config clang-format clang
  googletest libgtest-dev libjpeg62-turbo-dev libjpeg-turbo-progs
  g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix
  wine wine64 wine32:i386
  xvfb xauth x11-utils xdotool openbox fonts-wine fonts-ipafont-gothic libclang-rt-14-dev
  libxi6 libxrandr2 libxrender1 libxfixes3 libxcursor1 libxcomposite1 libxinerama1 libxxf86vm1
  locales-all dpkg-dev python3 nodejs
)

have_all_packages() {
  dpkg-query -W -f='${Status}\n' "${PACKAGES[@]}" 2>/dev/null | grep -vc 'install ok installed' | grep -qx 0
}

install_packages() {
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    dpkg --add-architecture i386
  fi
  # Source packages (libjpeg-turbo below) come from the mirror the machine already uses.
  local lists=(/etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources)
  if ! vesk_write_deb_src_twins /etc/apt/sources.list.d "${lists[@]}"; then
    echo "setup: no deb entry in the apt sources to take the source-package address from" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${PACKAGES[@]}" >/dev/null
}

# libjpeg for the Windows build: Debian's own libjpeg-turbo source, cross-built static.
build_mingw_libjpeg() {
  [ -f "$MINGW_PREFIX/lib/libjpeg.a" ] && return 0
  local work
  work=$(mktemp -d)
  (
    cd "$work"
    apt-get source -qq libjpeg-turbo >/dev/null 2>&1 || apt-get source libjpeg-turbo
    local src
    src=$(find . -maxdepth 1 -type d -name 'libjpeg-turbo-*' | head -1)
    cat >toolchain.cmake <<'TC'
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-posix)
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32)
TC
    cmake -S "$src" -B build -G Ninja -DCMAKE_TOOLCHAIN_FILE="$work/toolchain.cmake" \
      -DCMAKE_BUILD_TYPE=Release -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF \
      -DWITH_TURBOJPEG=OFF -DCMAKE_INSTALL_PREFIX="$MINGW_PREFIX" >/dev/null
    cmake --build build >/dev/null
    cmake --install build >/dev/null
  )
  rm -rf "$work"
}

# mimalloc for the Windows build (the allocator of vesk.exe; see README): Debian's source,
# cross-built static, without its malloc override (the program replaces operator new and
# delete itself).
build_mingw_mimalloc() {
  [ -f "$MINGW_PREFIX/lib/libmimalloc-static.a" ] && return 0
  local work
  work=$(mktemp -d)
  (
    cd "$work"
    apt-get source -qq mimalloc >/dev/null 2>&1 || apt-get source mimalloc
    local src
    src=$(find . -maxdepth 1 -type d -name 'mimalloc-*' | head -1)
    cat >toolchain.cmake <<'TC'
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32)
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse -mstackrealign")
TC
    cmake -S "$src" -B build -G Ninja -DCMAKE_TOOLCHAIN_FILE="$work/toolchain.cmake" \
      -DCMAKE_BUILD_TYPE=Release -DMI_OVERRIDE=OFF -DMI_BUILD_SHARED=OFF -DMI_BUILD_OBJECT=OFF \
      -DMI_BUILD_TESTS=OFF -DMI_INSTALL_TOPLEVEL=ON -DCMAKE_INSTALL_PREFIX="$MINGW_PREFIX" >/dev/null
    cmake --build build >/dev/null
    cmake --install build >/dev/null
  )
  rm -rf "$work"
}

# The TextMate tokenizer that the editor grammar's test loads, from the npm registry.
NODE_PREFIX=/opt/vesk-deps/node
NODE_PACKAGES=(vscode-textmate@9 vscode-oniguruma@2)
have_node_packages() {
  [ -f "$NODE_PREFIX/node_modules/vscode-textmate/package.json" ] &&
    [ -f "$NODE_PREFIX/node_modules/vscode-oniguruma/release/onig.wasm" ]
}
install_node_packages() {
  if ! command -v npm >/dev/null; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends npm >/dev/null
  fi
  mkdir -p "$NODE_PREFIX"
  npm install --no-audit --no-fund --silent --prefix "$NODE_PREFIX" "${NODE_PACKAGES[@]}"
}

if [ -f "$STAMP" ] && have_all_packages && [ -f "$MINGW_PREFIX/lib/libjpeg.a" ] &&
  [ -f "$MINGW_PREFIX/lib/libmimalloc-static.a" ] && have_node_packages; then
  exit 0
fi
if [ "$(id -u)" != 0 ]; then
  echo "setup: run as root (installs Debian packages)" >&2
  exit 1
fi
have_all_packages || install_packages
build_mingw_libjpeg
build_mingw_mimalloc
have_node_packages || install_node_packages
mkdir -p "$(dirname "$STAMP")"
touch "$STAMP"
echo "setup: done"
