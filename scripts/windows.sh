#!/usr/bin/env bash
# Builds the command-line tool for 64-bit Windows with Debian's MinGW-w64 and packs it:
# build-windows/quibor-spa-<version>-windows-x64.zip holds quibor-spa.exe (static: it needs only
# what Windows has), the command-line part of the README as README.txt, and LICENSE.txt. The
# window is not part of it. libpng is built from Debian's own source package (the script adds
# the deb-src entry apt needs), zlib comes from libz-mingw-w64-dev.
#   scripts/windows.sh           the zip
#   scripts/windows.sh --tests   also the tests that need no Qt, run under wine
# Warnings are errors when QUIBOR_WERROR=ON or CI=true.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

tests=OFF
if [ "${1:-}" = "--tests" ]; then tests=ON; fi
werror=${QUIBOR_WERROR:-OFF}
if [ "${CI:-}" = "true" ]; then werror=ON; fi

triplet=x86_64-w64-mingw32
dir=$root/build-windows
deps=$dir/deps
sysroot=/usr/$triplet

# wine (for the build's own tools and the tests) without a display, its prefix in the build folder.
export WINEPREFIX=$dir/wine-prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" DISPLAY=

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

install_packages() {
  local packages=(g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine wine64 cmake ninja-build dpkg-dev zip
                  libgtest-dev)
  local missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# apt-get source needs a deb-src entry; Debian 12 lists only binary packages by default. The
# entry mirrors the binary ones of debian.sources.
add_source_entry() {
  if grep -rqsE '^(Types:.*deb-src|deb-src )' /etc/apt/sources.list /etc/apt/sources.list.d/; then return 0; fi
  local list=/etc/apt/sources.list.d/debian.sources
  [ -f "$list" ] || { echo "windows.sh: no deb-src entry and no $list to copy one from" >&2; exit 1; }
  echo "Adding a deb-src entry for Debian's source packages"
  sed 's/^Types: deb$/Types: deb-src/' "$list" | "${sudo_cmd[@]}" tee /etc/apt/sources.list.d/quibor-deb-src.sources >/dev/null
  "${sudo_cmd[@]}" apt-get update -qq
}

# libpng from Debian's source package, built static for MinGW into $deps.
build_libpng() {
  [ -f "$deps/lib/libpng16.a" ] && return 0
  add_source_entry
  local src=$dir/libpng-source
  rm -rf "$src" && mkdir -p "$src"
  (cd "$src" && apt-get source -qq libpng1.6 >/dev/null 2>&1) || { cd "$src" && apt-get source libpng1.6; exit 1; }
  local tree
  tree=$(find "$src" -mindepth 1 -maxdepth 1 -type d -name 'libpng1.6-*' | head -n 1)
  [ -n "$tree" ] || { echo "windows.sh: apt-get source gave no libpng tree" >&2; exit 1; }
  cmake -S "$tree" -B "$dir/libpng-build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/mingw-w64-x86_64.cmake" -DCMAKE_INSTALL_PREFIX="$deps" \
    -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF -DSKIP_INSTALL_PROGRAMS=ON \
    -DSKIP_INSTALL_FILES=ON -DZLIB_LIBRARY="$sysroot/lib/libz.a" -DZLIB_INCLUDE_DIR="$sysroot/include" >/dev/null
  cmake --build "$dir/libpng-build" --target install >/dev/null
}

# The command-line part of the README (from "Batch use" up to "Licence", "On Windows" with it),
# with Windows line ends.
readme_text() {
  awk '/^## Batch use/{ keep = 1 } /^## Licence/{ keep = 0 } keep' README.md | sed 's/$/\r/'
}

install_packages
mkdir -p "$dir"
build_libpng

cmake -S . -B "$dir/quibor" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/mingw-w64-x86_64.cmake" -DCMAKE_PREFIX_PATH="$deps" \
  -DPNG_LIBRARY="$deps/lib/libpng16.a" -DPNG_PNG_INCLUDE_DIR="$deps/include" \
  -DZLIB_LIBRARY="$sysroot/lib/libz.a" -DZLIB_INCLUDE_DIR="$sysroot/include" \
  -DQUIBOR_BUILD_GUI=OFF -DQUIBOR_BUILD_BENCH=OFF -DBUILD_TESTING="$tests" -DQUIBOR_WERROR="$werror" >/dev/null
cmake --build "$dir/quibor"

version=$(sed -nE 's/^project\(quibor_spa_editor VERSION ([0-9.]+).*/\1/p' CMakeLists.txt)
stage=$dir/stage
zip_file=$dir/quibor-spa-$version-windows-x64.zip
rm -rf "$stage" "$zip_file" && mkdir -p "$stage"
"$triplet-strip" -o "$stage/quibor-spa.exe" "$dir/quibor/bin/quibor-spa.exe"
readme_text >"$stage/README.txt"
sed 's/$/\r/' LICENSE >"$stage/LICENSE.txt"
(cd "$stage" && zip -q -X "$zip_file" quibor-spa.exe README.txt LICENSE.txt)
echo "$zip_file"

if [ "$tests" = ON ]; then
  ctest --test-dir "$dir/quibor" --output-on-failure --no-tests=error -j 2 --timeout 600
fi
