#!/usr/bin/env bash
# Builds the editor and opens the sample archive in it. Extra arguments replace the archive.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/setup.sh
# A first configure leaves out the tests and benchmarks, whose packages are not installed here;
# a build folder that scripts/test.sh configured keeps them.
options=()
if [ ! -f build/CMakeCache.txt ]; then options=(-DBUILD_TESTING=OFF); fi
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${options[@]}" >/dev/null
cmake --build build --target quibor-spa-editor
if [ $# -eq 0 ]; then set -- examples/sample.spa; fi
exec ./build/bin/quibor-spa-editor "$@"
