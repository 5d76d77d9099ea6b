#!/usr/bin/env bash
# A one-member save into a ROM image over itself: `set-color GAME.nds#a/0/2/9#12 ... -o GAME.nds`
# on a synthetic image of SIZE MiB (rom_memory --make). Prints the bytes the save writes into
# files (strace: write and pwrite64, standard output and error left out), the best of RUNS
# seconds, and that time against a read of the whole image (cat, from the page cache), the least
# any save that reads the whole image could take. With BEFORE=path/to/an/older/quibor-spa, that
# program's save is timed on the same image too, and the ratio printed (goal < 0.10).
#   bash bench/rom/save.sh [build folder, default build]
#   SIZE=128 RUNS=9 BEFORE=
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
dir=${1:-build}
size=${SIZE:-128}
runs=${RUNS:-9}
cd "$root"
cmake --build "$dir" --target quibor-spa rom_memory >/dev/null
spa=$(cd "$dir/bin" && pwd)/quibor-spa
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
game=$tmp/game.nds
"$dir/bin/rom_memory" --make "$game" "$size" >/dev/null
operand="$game#a/0/2/9#12"
colours=('#00FF00' '#FF0000')

source "$root/bench/timing.sh"
# The best of RUNS saves by program $1, each changing the slot, so every save writes.
time_saves() {
  local times=() t0 t1 i
  for i in $(seq "$runs"); do
    t0=$(now)
    "$1" set-color "$operand" 0 1 "${colours[$((i % 2))]}" -o "$game" >/dev/null
    t1=$(now)
    times+=("$(echo "$t1 - $t0" | bc -l)")
  done
  best "${times[@]}"
}

"$spa" set-color "$operand" 0 1 '#0000FF' -o "$game" >/dev/null
written=$(strace -f -e trace=write,pwrite64 -o "$tmp/trace" \
  "$spa" set-color "$operand" 0 1 '#00FF00' -o "$game" >/dev/null &&
  awk '/^[0-9]+ +(write|pwrite64)\((1|2),/ {next} /(write|pwrite64)\(/ {n += $NF} END {print n + 0}' "$tmp/trace")
ours=$(time_saves "$spa")
whole=$(best_of "$runs" cat "$game")
echo "one-member save into a $size MiB ROM image over itself: $written bytes written, $ours s"
echo "a read of the whole image: $whole s; save / whole read: $(echo "$ours / $whole" | bc -l | cut -c1-5)"
if [ -n "${BEFORE:-}" ]; then
  before=$(time_saves "$BEFORE")
  echo "the same save by $BEFORE: $before s; ratio: $(echo "$ours / $before" | bc -l | cut -c1-5) (goal < 0.10)"
fi
