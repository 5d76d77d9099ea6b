#!/usr/bin/env bash
# The editor in a web browser: builds the page into build-web/.
#   scripts/web.sh           installs what is missing, builds the WebAssembly module and the page:
#                            build-web/page/ (to serve) and build-web/quibor-spa-editor.html (one
#                            file that works opened from disk)
#   scripts/web.sh serve     the same, then serves build-web/page/ on localhost until Ctrl+C
#   scripts/web.sh test      the same, then the binding's tests under node and the page's in Chromium
#   scripts/web.sh --tests   as the first form, also installing Chromium for the page's tests
# Everything comes from Debian's packages (emscripten, and the source packages of libpng and zlib,
# built here for WebAssembly) and from the npm registry by `npm ci` from web/package-lock.json.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
mode=${1:-build}
out=$root/build-web

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

install_packages() {
  local packages=(emscripten dpkg-dev cmake ninja-build)
  if [ "$mode" = "test" ] || [ "$mode" = "--tests" ]; then packages+=(chromium); fi
  # Debian's emscripten needs Debian's node modules (acorn) beside whatever node runs it.
  packages+=(node-acorn)
  command -v node >/dev/null || packages+=(nodejs)
  command -v npm >/dev/null || packages+=(npm)
  local missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    "${sudo_cmd[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
}

# The source packages of libpng and zlib, as Debian ships them (needs a deb-src entry).
fetch_sources() {
  local deps=$out/deps
  mkdir -p "$deps"
  if ls -d "$deps"/libpng1.6-*/ "$deps"/zlib-*/ >/dev/null 2>&1; then return; fi
  if ! grep -rqs '^Types:.*deb-src\|^deb-src' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    echo "Adding a deb-src entry for Debian's source packages"
    sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources |
      "${sudo_cmd[@]}" tee /etc/apt/sources.list.d/quibor-deb-src.sources >/dev/null
    "${sudo_cmd[@]}" apt-get update -qq
  fi
  (cd "$deps" && apt-get source -qq libpng1.6 zlib >/dev/null)
}

build_module() {
  local deps=$out/deps
  local png_dir zlib_dir
  png_dir=$(ls -d "$deps"/libpng1.6-*/ | head -1)
  zlib_dir=$(ls -d "$deps"/zlib-*/ | head -1)
  # Debian's emscripten runs its JavaScript tools with Debian's node modules (acorn).
  export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
  local werror=${QUIBOR_WERROR:-OFF}
  if [ "${CI:-}" = "true" ]; then werror=ON; fi
  emcmake cmake -S . -B "$out/wasm" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUIBOR_WERROR="$werror" \
    -DQUIBOR_WASM_PNG_SOURCE="${png_dir%/}" -DQUIBOR_WASM_ZLIB_SOURCE="${zlib_dir%/}" >/dev/null
  cmake --build "$out/wasm"
}

build_page() {
  (cd web && { [ -d node_modules ] && [ node_modules/.package-lock.json -nt package-lock.json ] || npm ci --no-audit --no-fund; })
  mkdir -p web/src/generated
  cp "$out/wasm/web/quibor_web.mjs" web/src/generated/quibor_web.mjs
  (cd web && npx vite build --outDir "$out/page" --emptyOutDir --logLevel warn)
  node web/tools/single_file.mjs "$out/page" "$out/quibor-spa-editor.html"
  echo "Page: $out/page/index.html (serve it: scripts/web.sh serve)"
  echo "One file, works from disk: $out/quibor-spa-editor.html"
}

install_packages
fetch_sources
build_module
build_page

case "$mode" in
  serve)
    exec node web/tools/serve.mjs "$out/page"
    ;;
  test)
    # The native tool the tests compare with, and the fixtures, from the native build in build/.
    if [ ! -f build/build.ninja ]; then
      cmake -S . -B build -G Ninja -DBUILD_TESTING=ON -DQUIBOR_WERROR="${QUIBOR_WERROR:-OFF}" >/dev/null
    fi
    cmake --build build --target quibor-spa web_fixtures
    build/bin/web_fixtures examples/sample.spa "$out/fixtures"
    build/bin/web_fixtures examples/sample.spa "$out/fixtures" --rom-mib 4
    build/bin/web_fixtures examples/sample.spa "$out/fixtures" --narc-mib 4
    node --test --test-concurrency=1 web/test/binding.test.mjs web/test/page.test.mjs
    ;;
esac
