#!/usr/bin/env bash
# The decode of every texture of real archives (web/bench/decode_population.cpp) natively, with
# the fast kernels and with the portable ones, and as WebAssembly under node; the fastest of
# several interleaved runs of each, and the ratios.
#   bash web/bench/run.sh FILE...      (.spa files and NARCs; builds what it needs)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
[ $# -gt 0 ] || { echo "usage: web/bench/run.sh FILE..." >&2; exit 2; }
for k in ON OFF; do
  cmake -S . -B "build-bench-$k" -G Ninja -DQUIBOR_FAST_KERNELS=$k -DQUIBOR_BUILD_GUI=OFF -DQUIBOR_BUILD_BENCH=OFF \
    -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "build-bench-$k" --target decode_population >/dev/null
done
[ -f build-web/wasm/build.ninja ] || bash scripts/web.sh >/dev/null
NODE_PATH=${NODE_PATH:-/usr/share/nodejs} cmake --build build-web/wasm --target decode_population >/dev/null
ms() { "$@" --passes 2000 "${files[@]}" | sed -E 's/.*; ([0-9.]+) ms per pass.*/\1/'; }
files=("$@")
best_fast=999 best_portable=999 best_wasm=999
min() { awk -v a="$1" -v b="$2" 'BEGIN { print (a < b ? a : b) }'; }
for _ in 1 2 3 4 5; do
  best_fast=$(min "$best_fast" "$(ms build-bench-ON/bin/decode_population)")
  best_portable=$(min "$best_portable" "$(ms build-bench-OFF/bin/decode_population)")
  best_wasm=$(min "$best_wasm" "$(ms node build-web/wasm/web/decode_population.js)")
done
build-bench-ON/bin/decode_population --passes 1 "${files[@]}" | sed -E 's/;.*//'
awk -v f="$best_fast" -v p="$best_portable" -v w="$best_wasm" 'BEGIN {
  printf "ms per pass, fastest of 5: native fast %.4f, native portable %.4f, WebAssembly %.4f\n", f, p, w
  printf "WebAssembly / native fast %.2fx, WebAssembly / native portable %.2fx\n", w / f, w / p }'
