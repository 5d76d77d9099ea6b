#!/usr/bin/env bash
# Builds everything and runs every test.
#   scripts/test.sh             the suite, then the browser page's tests (scripts/web.sh test)
#   scripts/test.sh --sanitize  the suite again under AddressSanitizer and UBSan, in build-asan/,
#                               built without the fast kernels so that the portable ones run too
#   scripts/test.sh --windows   the tests that need no Qt, built for Windows and run under wine,
#                               in build-windows/ (scripts/windows.sh --tests)
# Warnings are errors when QUIBOR_WERROR=ON or CI=true.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
if [ "${1:-}" = "--windows" ]; then exec bash scripts/windows.sh --tests; fi
bash scripts/setup.sh --tests

werror=${QUIBOR_WERROR:-OFF}
if [ "${CI:-}" = "true" ]; then werror=ON; fi

dir=build
extra=()
if [ "${1:-}" = "--sanitize" ]; then
  dir=build-asan
  extra=(-DQUIBOR_SANITIZE=ON -DQUIBOR_FAST_KERNELS=OFF -DQUIBOR_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug)
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
else
  extra=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
fi

cmake -S . -B "$dir" -G Ninja -DBUILD_TESTING=ON -DQUIBOR_WERROR="$werror" "${extra[@]}" >/dev/null
cmake --build "$dir"
ctest --test-dir "$dir" --output-on-failure --no-tests=error -j 2 --timeout 600
if [ "$dir" = build ]; then
  bash scripts/web.sh test
fi
