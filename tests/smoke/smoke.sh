#!/usr/bin/env bash
# Starts the real program under Xvfb with an archive, waits for its window, captures the screen
# and checks that the texture list and the preview were drawn.
#   smoke.sh <program> <archive> [<sample generator, used when the archive is missing>]
set -euo pipefail

if [ "${QUIBOR_SMOKE_IN_X:-}" != 1 ]; then
  export QUIBOR_SMOKE_IN_X=1
  exec xvfb-run -a -s "-screen 0 1280x800x24" bash "$0" "$@"
fi

program=$1
archive=$2
generator=${3:-}
unset QT_QPA_PLATFORM  # the program must draw on the X server
work=$(mktemp -d)
pid=
cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "smoke: $*" >&2; exit 1; }

if [ ! -f "$archive" ]; then
  [ -n "$generator" ] && [ -x "$generator" ] || fail "no archive at $archive and no generator"
  archive=$work/sample.spa
  "$generator" "$archive" >/dev/null
fi

# Waits up to $2 tenths of a second for a window titled $1.
wait_for_window() {
  for _ in $(seq "$2"); do
    if xwininfo -root -tree 2>/dev/null | grep -q "\"$1\""; then return 0; fi
    kill -0 "$pid" 2>/dev/null || fail "the program ended early"
    sleep 0.1
  done
  fail "no window \"$1\""
}

(cd "$work" && exec "$program" "$archive") >"$work/out.txt" 2>&1 &
pid=$!
wait_for_window "Quibor Spa Editor" 300
# The "Ready" box comes once the archive is listed and the first texture shown.
wait_for_window "Ready" 300
sleep 0.5

info=$(xwininfo -name "Quibor Spa Editor")
field() { echo "$info" | awk -F: -v k="$1" '$1 ~ k {gsub(/ /, "", $2); print $2; exit}'; }
x=$(field "Absolute upper-left X")
y=$(field "Absolute upper-left Y")
w=$(field "Width")
h=$(field "Height")
import -window root "$work/shot.png"

# Pixel colours of a region as "RRGGBB" lines.
region() { convert "$work/shot.png" -crop "$1" +repage txt:- | awk 'NR > 1 {print substr($3, 2, 6)}'; }

# The list column holds the selected first row in select_bg.
list=$(region "$((w * 4 / 10 - 20))x$((h - 20))+$((x + 8))+$((y + 10))")
echo "$list" | grep -qi '^0078D7$' || fail "no selected row in the texture list"

# The right part of the preview canvas: canvas_bg around, and the texture's pixels in it.
canvas=$(region "$((w / 5))x$((h / 2))+$((x + w * 3 / 4 - 20))+$((y + h / 4))")
bg=$(echo "$canvas" | grep -ci '^1E1E1E$' || true)
other=$(echo "$canvas" | grep -vci '^1E1E1E$' || true)
[ "$bg" -gt 1000 ] || fail "the preview canvas was not drawn ($bg canvas pixels)"
[ "$other" -gt 0 ] || fail "no texture in the preview"
kill -0 "$pid" 2>/dev/null || fail "the program ended"
echo "smoke: window ${w}x${h}, list drawn, preview $bg canvas and $other texture pixels"
