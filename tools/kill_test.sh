#!/usr/bin/env bash
# Kills quibor-spa with SIGKILL at random moments during in-place saves, then opens the file
# again, and counts the files that came out neither as they were nor as edited, and the
# temporary files and journals left. Run by hand (minutes), not in CI.
#   bash tools/kill_test.sh [KILLS, default 300] [build folder, default build]
# Two targets: a 150 MiB particle archive with a second hard link (written in place through its
# inode) and a 128 MiB ROM image saved over itself (only its changed bytes are written).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
kills=${1:-300}
dir=${2:-build}
cd "$root"
cmake --build "$dir" --target quibor-spa rom_memory >/dev/null
spa=$(cd "$dir/bin" && pwd)/quibor-spa
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# A particle archive of one PLTT16 texture followed by 150 MiB of other bytes.
python3 - "$tmp/big.spa" <<'PY'
import struct, sys
head = bytearray(b' APS01\0\0\0\0' + struct.pack('<H', 1)); head += bytes(16 - len(head))
texels = bytes(range(256)) * 2
block = b' TPS' + struct.pack('<7I', 3 | (3 << 4) | (3 << 8), len(texels), 0, 32, 0, 0, 0) + texels + bytes(32)
with open(sys.argv[1], 'wb') as f:
    f.write(head + block)
    chunk = bytes((i * 7) & 255 for i in range(1 << 20))
    for _ in range(150):
        f.write(chunk)
PY
"$dir/bin/rom_memory" --make "$tmp/game.nds" 128 >/dev/null

# target: file, operand, link (or ""): prints "bad left" for KILLS kills
run() {
  local file=$1 operand=$2 linked=$3
  cp "$file" "$tmp/old"
  cp "$file" "$tmp/try"
  "$spa" set-color "${operand/$file/$tmp/try}" 0 1 '#00FF00' -o "$tmp/try" >/dev/null
  local old new
  old=$(sha256sum <"$tmp/old" | cut -c1-64)
  new=$(sha256sum <"$tmp/try" | cut -c1-64)
  # How long a save takes, to spread the kills over it.
  local t0 t1 span
  t0=$(date +%s%N); "$spa" set-color "${operand/$file/$tmp/try}" 0 1 '#00FF00' -o "$tmp/try" >/dev/null; t1=$(date +%s%N)
  span=$(( (t1 - t0) / 1000 + 1000 ))
  local bad=0 left=0
  for _ in $(seq "$kills"); do
    cp "$tmp/old" "$file"
    [ -n "$linked" ] && ln -f "$file" "$linked"
    "$spa" set-color "$operand" 0 1 '#00FF00' -o "$file" >/dev/null 2>&1 &
    local pid=$!
    sleep "$(printf '0.%06d' $(( (RANDOM * 32768 + RANDOM) % span )))"
    kill -9 "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    "$spa" list "$file" >/dev/null 2>&1 || true   # the next open rolls back
    local now
    now=$(sha256sum <"$file" | cut -c1-64)
    [ "$now" = "$old" ] || [ "$now" = "$new" ] || bad=$((bad + 1))
    left=$((left + $(find "$(dirname "$file")" -maxdepth 1 -name ".$(basename "$file").*" | wc -l)))
    find "$(dirname "$file")" -maxdepth 1 -name ".$(basename "$file").*" -delete
  done
  echo "$bad $left"
}

read -r bad left < <(run "$tmp/big.spa" "$tmp/big.spa" "$tmp/other-name.spa")
echo "hard-linked 150 MiB archive: $kills kills, $bad neither old nor new, $left temporary files or journals left"
read -r bad left < <(run "$tmp/game.nds" "$tmp/game.nds#a/0/2/9#12" "")
echo "128 MiB ROM image saved over itself: $kills kills, $bad neither old nor new, $left temporary files or journals left"
