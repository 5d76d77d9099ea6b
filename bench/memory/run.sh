#!/usr/bin/env bash
# Builds hostile_memory and prints the peak resident memory of each hostile case, each run in a
# process of its own (wait4's ru_maxrss). Exits non-zero when a case passes 100 MiB or crashes.
#   bash bench/memory/run.sh [build folder, default build]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
dir=${1:-build}
cd "$root"
if [ ! -f "$dir/build.ninja" ]; then
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$dir" --target hostile_memory >/dev/null
"$dir/bin/hostile_memory"
