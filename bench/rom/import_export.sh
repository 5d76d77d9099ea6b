#!/usr/bin/env bash
# import-all of a whole ROM image from the folder its export-all wrote, nothing edited, against
# that export-all, on a synthetic image of SIZE MiB (rom_memory --make). Prints the best of RUNS
# for each and the ratio import-all / export-all (goal <= 2). With CALLGRIND=1, an import-all of
# a smaller image (8 MiB) runs under callgrind too and prints how many PNGs it read and how many
# times decode_png ran (goal: once each).
#   bash bench/rom/import_export.sh [build folder, default build]
#   SIZE=128 RUNS=3 CALLGRIND=
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
dir=${1:-build}
size=${SIZE:-128}
runs=${RUNS:-3}
cd "$root"
cmake --build "$dir" --target quibor-spa rom_memory >/dev/null
spa=$(cd "$dir/bin" && pwd)/quibor-spa
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$dir/bin/rom_memory" --make "$tmp/game.nds" "$size" >/dev/null

source "$root/bench/timing.sh"

export_once() {
  rm -rf "$tmp/out"
  "$spa" export-all "$tmp/game.nds" -o "$tmp/out"
}
e=$(best_of "$runs" export_once)
pngs=$(find "$tmp/out" -name '*.png' | wc -l)
i=$(best_of "$runs" "$spa" import-all "$tmp/game.nds" "$tmp/out" -o "$tmp/game.nds")
echo "$size MiB ROM image, $pngs PNGs: export-all $e s, unchanged import-all $i s"
echo "import-all / export-all: $(echo "$i / $e" | bc -l | cut -c1-5) (goal <= 2)"

if [ -n "${CALLGRIND:-}" ]; then
  small=$tmp/small.nds
  "$dir/bin/rom_memory" --make "$small" 8 >/dev/null
  "$spa" export-all "$small" -o "$tmp/small" >/dev/null
  # Slot 1 of texture 0 changed in the first 20 archives, so those imports run their whole way
  # (compare, import, quality) while the others stop at the comparison.
  "$spa" list "$small" | awk 'NR <= 20 {print $1}' | while IFS= read -r operand; do
    "$spa" set-color "$small#$operand" 0 1 '#123456' -o "$small" >/dev/null 2>&1 || true
  done
  valgrind --tool=callgrind --callgrind-out-file="$tmp/cg.out" \
    "$spa" import-all "$small" "$tmp/small" -o "$tmp/small-out.nds" >"$tmp/cg.txt" 2>/dev/null || true
  # Calls into decode_png, summed over its callers in the callgrind profile.
  decodes=$(python3 - "$tmp/cg.out" <<'PY'
import re, sys
names, calls, target = {}, 0, None
for line in open(sys.argv[1], errors='replace'):
    m = re.match(r'cfn=\((\d+)\)(?: (.*))?', line)
    if m:
        if m.group(2): names[m.group(1)] = m.group(2)
        target = names.get(m.group(1), '')
        continue
    m = re.match(r'calls=(\d+)', line)
    if m and target and re.match(r'quibor::decode_png\(', target):
        calls += int(m.group(1))
print(calls)
PY
)
  echo "callgrind, import-all of an 8 MiB image: $(find "$tmp/small" -name '*.png' | wc -l) PNGs," \
    "$decodes calls to decode_png; $(tail -1 "$tmp/cg.txt")"
fi
