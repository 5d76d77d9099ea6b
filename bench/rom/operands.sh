#!/usr/bin/env bash
# `quibor-spa info --json` with every particle archive of one ROM image named as an operand
# (GAME.nds#PATH), on a synthetic 160 MiB image of 865 particle archives: the image is read once
# however many operands name it. Prints the count and the seconds taken.
#   bench/rom/operands.sh [BUILD_DIR, default build]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bin/rom_memory" --make "$work/game.nds" 160 220
mapfile -t operands < <("$build/bin/quibor-spa" list "$work/game.nds" | awk -v rom="$work/game.nds" '{print rom "#" $1}')
start=$(date +%s.%N)
"$build/bin/quibor-spa" info --json "${operands[@]}" > "$work/info.json"
end=$(date +%s.%N)
echo "info --json with ${#operands[@]} operands of one $(du -m "$work/game.nds" | cut -f1) MiB ROM image: $(echo "$end - $start" | bc) s"
