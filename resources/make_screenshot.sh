#!/usr/bin/env bash
# Takes resources/screenshot.png, the picture software centres show (the AppStream metadata points
# at it): the window on the sample archive, texture 03 selected and zoomed, under an Xvfb of its own.
#   resources/make_screenshot.sh <quibor-spa-editor> [<output.png>]
set -euo pipefail
program=$(realpath "$1")
out=$(realpath -m "${2:-$(dirname "$0")/screenshot.png}")
sample=$(realpath "$(dirname "$0")/../examples/sample.spa")
work=$(mktemp -d)
xvfb= pid=
trap 'kill $pid $xvfb 2>/dev/null || true; rm -rf "$work"' EXIT

mkfifo "$work/display"
Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x800x24 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
read -r number <"$work/display"
export DISPLAY=:$number
unset QT_QPA_PLATFORM
"$program" "$sample" >/dev/null 2>&1 &
pid=$!
for _ in $(seq 150); do xwininfo -root -tree | grep -q '"Ready"' && break; sleep 0.2; done
xdotool windowfocus --sync "$(xdotool search --name '^Ready$' | head -1)" key Return
sleep 0.5
main=$(xdotool search --name '^Quibor Spa Editor$' | head -1)
xdotool windowfocus --sync "$main" key Down Down Down
eval "$(xdotool getwindowgeometry --shell "$main")"
xdotool mousemove $((X + WIDTH * 8 / 10)) $((Y + HEIGHT / 2))
for _ in 1 2 3 4 5; do xdotool click 4; done
sleep 0.5
import -window "$main" "$out"
echo "$out"
