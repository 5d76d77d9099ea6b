#!/usr/bin/env bash
# export-all of many archives in one process against plain libpng writing the same PNGs at the
# same zlib level (png_peer), over copies of the archives in CORPUS repeated to about COUNT
# archives in a temporary folder. Prints the best of RUNS for each and the ratio (goal <= 1.5).
#   bash bench/export/run.sh [build folder, default build]
#   CORPUS=/work/shared/spa-corpus COUNT=1200 RUNS=3
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
dir=${1:-build}
corpus=${CORPUS:-/work/shared/spa-corpus}
count=${COUNT:-1200}
runs=${RUNS:-3}
cd "$root"
if [ ! -f "$dir/build.ninja" ]; then
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$dir" --target quibor-spa png_peer >/dev/null
spa=$(cd "$dir/bin" && pwd)/quibor-spa
peer=$(cd "$dir/bin" && pwd)/png_peer

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/in"
shopt -s nullglob
sources=("$corpus"/*.spa)
[ ${#sources[@]} -gt 0 ] || { echo "no .spa archives in $corpus" >&2; exit 1; }
n=0
while [ "$n" -lt "$count" ]; do
  for f in "${sources[@]}"; do
    cp "$f" "$tmp/in/$n-$(basename "$f")"
    n=$((n + 1))
  done
done
archives=("$tmp/in"/*.spa)

source "$root/bench/timing.sh"

export_once() {
  rm -rf "$tmp/out"
  "$spa" export-all "${archives[@]}" -o "$tmp/out"
}
o=$(best_of "$runs" export_once)
theirs=()
for _ in $(seq "$runs"); do
  rm -rf "$tmp/peer"
  read -r seconds images same < <("$peer" "$tmp/out" "$tmp/peer")
  theirs+=("$seconds")
done
p=$(best "${theirs[@]}")
printf 'archives: %d, PNGs: %d (%d byte-identical with libpng'"'"'s)\n' "${#archives[@]}" "$images" "$same"
printf 'export-all: %.3f s   libpng writing the same PNGs: %.3f s   ratio: %.2f (goal <= 1.5)\n' \
  "$o" "$p" "$(echo "$o / $p" | bc -l)"
