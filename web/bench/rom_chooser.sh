#!/usr/bin/env bash
# From a ROM image chosen to its archive chooser: in the page (web/bench/rom_chooser.mjs: the
# first open in a fresh tab, and the same again) and in the window under Xvfb (launched on the
# image, until the chooser's window exists, less the launch on a small archive until its "Ready"
# box exists), the fastest of five each, and the ratios.
#   bash web/bench/rom_chooser.sh [GAME.nds]   (default: a 128 MiB image from the test builders)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
rom=${1:-}
if [ -z "$rom" ]; then
  mkdir -p build-web/bench
  build/bin/web_fixtures examples/sample.spa build-web/bench --rom-mib 128
  rom=build-web/bench/big.nds
fi
page=$(node web/bench/rom_chooser.mjs "$rom")
echo "$page"

Xvfb :77 -screen 0 1280x800x24 >/dev/null 2>&1 &
xvfb=$!
trap "kill $xvfb 2>/dev/null || true" EXIT
sleep 1
export DISPLAY=:77
# ms from the launch of the window on "$2" until a window titled "$1" exists.
until_window() {
  local t0 t1 pid
  t0=$(date +%s%N)
  build/bin/quibor-spa-editor "$2" >/dev/null 2>&1 &
  pid=$!
  until xdotool search --name "$1" >/dev/null 2>&1; do
    sleep 0.002
    # A window that never shows (the program ended, the display went) ends the bench, not a hang.
    if [ $((($(date +%s%N) - t0) / 1000000000)) -gt 30 ]; then
      kill $pid 2>/dev/null || true
      echo "no window \"$1\" after 30 s" >&2
      exit 1
    fi
  done
  t1=$(date +%s%N)
  kill $pid
  wait $pid 2>/dev/null || true
  echo $(((t1 - t0) / 1000000))
}
best=999999
for _ in 1 2 3 4 5; do
  chooser=$(until_window 'Select a particle archive' "$rom")
  start=$(until_window '^Ready$' examples/sample.spa)
  d=$((chooser - start))
  echo "window: chooser after $chooser ms, start-up $start ms: $d ms"
  [ $d -lt $best ] && best=$d
done
fastest() { echo "$page" | grep "$1" | sed -E 's/.*fastest ([0-9]+).*/\1/'; }
awk -v f="$(fastest 'first open')" -v a="$(fastest 'again')" -v w="$best" 'BEGIN {
  w = w > 0 ? w : 1
  printf "fastest: page %d ms (first open), %d ms (again); window %d ms: %.1fx, %.1fx\n", f, a, w, f / w, a / w }'
