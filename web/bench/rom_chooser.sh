#!/usr/bin/env bash
# From a ROM image chosen to its archive chooser: in the page (web/bench/rom_chooser.mjs: the
# first open in a fresh tab, and the same again) and in the window under Xvfb (launched on the
# image, until the chooser's window exists, less the launch on a small archive until its "Ready"
# box exists), the medians of each, and the ratios.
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
# Interleaved runs; the medians, as the fastest of two noisy figures is no figure for their
# difference on a busy machine.
choosers=() starts=()
for _ in 1 2 3 4 5 6 7; do
  choosers+=("$(until_window 'Select a particle archive' "$rom")")
  starts+=("$(until_window '^Ready$' examples/sample.spa)")
done
median() { printf '%s\n' "$@" | sort -n | sed -n "$((($# + 1) / 2))p"; }
c=$(median "${choosers[@]}") s=$(median "${starts[@]}")
echo "window: chooser after ${choosers[*]} ms, start-up ${starts[*]} ms; medians $c and $s: $((c - s)) ms"
median_page() { echo "$page" | grep "$1" | sed -E 's/.*median ([0-9]+).*/\1/'; }
awk -v f="$(median_page 'first open')" -v a="$(median_page 'again')" -v w="$((c - s))" 'BEGIN {
  if (w <= 0) { printf "medians: page %d ms (first open), %d ms (again); the window'"'"'s read is within its start-up'"'"'s spread\n", f, a; exit }
  printf "medians: page %d ms (first open), %d ms (again); window %d ms: %.1fx, %.1fx\n", f, a, w, f / w, a / w }'
