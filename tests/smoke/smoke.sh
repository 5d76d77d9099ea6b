#!/usr/bin/env bash
# Starts the real program under Xvfb, waits for its window, captures the screen and checks what
# was drawn: with the sample archive the texture list and the preview canvas, then with a tiny
# archive of one red texture that the preview shows it; that after a colour edit File > Exit
# asks first and Cancel keeps the window; a recolour from the right-click menu undone with
# Ctrl+Z and redone with Ctrl+Y, each state saved, against the bytes the command line writes;
# last, under a window manager when openbox is installed, the whole edit loop from the keyboard
# alone (open, choose a texture, change a swatch, undo, redo, import, save) against the command
# line's bytes.
#   smoke.sh <program> <archive> <sample generator, used when the archive is missing> <quibor-spa>
set -euo pipefail

program=$(realpath "$1")
archive=$(realpath -m "$2")
generator=${3:+$(realpath "$3")}
cli=${4:+$(realpath "$4")}
unset QT_QPA_PLATFORM  # the program must draw on the X server
work=$(mktemp -d)
pid=
xvfb=
wm=
cleanup() {
  if [ -n "$wm" ]; then kill "$wm" 2>/dev/null || true; wait "$wm" 2>/dev/null || true; fi
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "smoke: $*" >&2; [ -f "$work/out.txt" ] && cat "$work/out.txt" >&2; exit 1; }

# A server of our own on a display that no other run holds: Xvfb takes the first free number
# itself and writes it to -displayfd once it accepts connections (choosing the number before
# starting, as xvfb-run -a does, races with runs that start at the same time). The server loads
# every cookie of its -auth file whatever display the entry names; clients look theirs up by number.
start_server() {
  local cookie
  cookie=$(mcookie)
  export XAUTHORITY=$work/Xauthority
  touch "$XAUTHORITY"
  xauth -q add :0 . "$cookie"
  mkfifo "$work/display"
  Xvfb -displayfd 3 -nolisten tcp -noreset -auth "$XAUTHORITY" -screen 0 1280x800x24 \
    3>"$work/display" >"$work/xvfb.txt" 2>&1 &
  xvfb=$!
  local number=
  read -r number <"$work/display" || true
  [ -n "$number" ] || { cat "$work/xvfb.txt" >&2; fail "Xvfb did not start"; }
  export DISPLAY=:$number
  xauth -q add "$DISPLAY" . "$cookie"
}
start_server

if [ ! -f "$archive" ]; then
  [ -n "$generator" ] && [ -x "$generator" ] || fail "no archive at $archive and no generator"
  archive=$work/sample.spa
  "$generator" "$archive" >/dev/null
fi

# An archive of one 32 x 32 DIRECT texture of pure red (the sample's first texture is
# transparent): a header with the count 1 at byte 10, then one block.
red_archive() {
  printf 'QSPA\0\0\0\0\0\0\001\0\0\0\0\0'
  printf ' TPS\047\002\0\0\0\010\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0'
  for _ in $(seq 1024); do printf '\037\200'; done  # 0x801F: red, bit 15 set
}

# An archive of one 8 x 8 PLTT16 texture whose 16 palette colours are all red.
palette_archive() {
  printf 'QSPA\0\0\0\0\0\0\001\0\0\0\0\0'
  printf ' TPS\003\0\0\0\040\0\0\0\0\0\0\0\040\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0'
  for _ in $(seq 32); do printf '\020'; done
  for _ in $(seq 16); do printf '\037\0'; done
}

# Whether a window titled $1 is mapped. The tree is read whole first: with pipefail, grep -q
# stopping at the first match would end xwininfo by SIGPIPE on a long tree (a window manager's)
# and count as no match.
has_window() {
  local tree
  tree=$(xwininfo -root -tree 2>/dev/null) || true
  grep -qF "\"$1\"" <<<"$tree"
}

# Waits up to $2 tenths of a second for a window titled $1.
wait_for_window() {
  for _ in $(seq "$2"); do
    if has_window "$1"; then return 0; fi
    kill -0 "$pid" 2>/dev/null || fail "the program ended early"
    sleep 0.1
  done
  fail "no window \"$1\""
}

# Waits up to $2 tenths of a second until no window is titled $1.
wait_gone() {
  for _ in $(seq "$2"); do
    has_window "$1" || return 0
    sleep 0.1
  done
  fail "the window \"$1\" stayed"
}

# Pixel colours of a region of the last capture as "RRGGBB" lines.
region() { convert "$work/shot.png" -crop "$1" +repage txt:- | awk 'NR > 1 {print substr($3, 2, 6)}'; }
count() { grep -ci "^$1\$" || true; }

# Starts the program on an archive, waits for the "Ready" box that follows the first refresh,
# captures the screen and sets x, y, w, h to the main window's geometry.
start_and_capture() {
  (cd "$work" && exec "$program" "$1") >"$work/out.txt" 2>&1 &
  pid=$!
  wait_for_window "Quibor Spa Editor" 300
  wait_for_window "Ready" 300
  sleep 0.5
  local info
  info=$(xwininfo -name "Quibor Spa Editor")
  field() { echo "$info" | awk -F: -v k="$1" '$1 ~ k {gsub(/ /, "", $2); print $2; exit}'; }
  x=$(field "Absolute upper-left X"); y=$(field "Absolute upper-left Y")
  w=$(field "Width"); h=$(field "Height")
  import -window root "$work/shot.png"
  kill -0 "$pid" 2>/dev/null || fail "the program ended"
}
stop_program() { kill "$pid"; wait "$pid" 2>/dev/null || true; pid=; }
run_and_capture() { start_and_capture "$1"; stop_program; }

# Sends a key to the window titled $1: focused by hand without a window manager, activated
# through it with one.
key_to() {
  local id
  id=$(xdotool search --name "^$1\$" | head -1)
  [ -n "$id" ] || fail "no window \"$1\" for the key $2"
  if [ -n "$wm" ]; then
    xdotool windowactivate --sync "$id" key "$2"
  else
    xdotool windowfocus --sync "$id" key "$2"
  fi
}
# Types $2 into the window titled $1.
type_to() {
  local id
  id=$(xdotool search --name "^$1\$" | head -1)
  [ -n "$id" ] || fail "no window \"$1\" to type into"
  xdotool type --window "$id" "$2"
}

# The right part of the preview canvas, clear of the centred message box.
canvas_region() { echo "$((w / 5))x$((h / 2))+$((x + w * 3 / 4 - 20))+$((y + h / 4))"; }

# 1. The sample archive: the list shows its rows with the first selected, the canvas is drawn.
run_and_capture "$archive"
list=$(region "$((w * 4 / 10 - 20))x$((h - 20))+$((x + 8))+$((y + 10))")
selected=$(echo "$list" | count 0078D7)
text=$(echo "$list" | count 202020)
[ "$selected" -gt 100 ] || fail "no selected row in the texture list"
[ "$text" -gt 20 ] || fail "no row text in the texture list"
bg=$(region "$(canvas_region)" | count 1E1E1E)
[ "$bg" -gt 1000 ] || fail "the preview canvas was not drawn ($bg canvas pixels)"

# 2. A texture that must show: red pixels in the preview.
red_archive >"$work/red.spa"
run_and_capture "$work/red.spa"
red=$(region "$(canvas_region)" | count FF0000)
[ "$red" -eq 1024 ] || fail "the preview shows $red red pixels, not the 32 x 32 texture"
# 3. A colour edit, then File > Exit: the question comes, Cancel keeps the window.
palette_archive >"$work/pal.spa"
start_and_capture "$work/pal.spa"
key_to "Ready" Return
# The first red swatch of the palette panel (the middle fifth of the window).
palette_geometry="$((w / 5))x$((h / 2))+$((x + w * 2 / 5 + 6))+$((y + 20))"
swatch=$(convert "$work/shot.png" -crop "$palette_geometry" +repage txt:- | awk -F'[,:]' '/#FF0000/ && !found {print $1, $2; found = 1}')
[ -n "$swatch" ] || fail "no red swatch in the palette panel"
read -r sx sy <<<"$swatch"
xdotool mousemove "$((x + w * 2 / 5 + 6 + sx + 4))" "$((y + 20 + sy + 4))" click 1
wait_for_window "Select Color" 100
key_to "Select Color" Return  # the swatch's own colour, written again
sleep 0.3
xdotool mousemove "$((x + 20))" "$((y + 8))" click 1  # File
sleep 0.5
xdotool key Up Return  # the open menu takes the keys: its last entry, Exit
wait_for_window "Unsaved changes" 100
import -window root "$work/shot.png"
key_to "Unsaved changes" Escape
sleep 0.5
! xwininfo -root -tree | grep -q '"Unsaved changes"' || fail "the question stayed after Cancel"
kill -0 "$pid" 2>/dev/null || fail "the program ended after Cancel"
xwininfo -root -tree | grep -q '"Quibor Spa Editor"' || fail "the window closed after Cancel"
stop_program

# 4. Recolour texture 0 from the right-click menu (hue 120), Ctrl+Z, save; Ctrl+Y, save.
[ -n "$cli" ] && [ -x "$cli" ] || fail "no command-line tool to compare with"
"$cli" recolor "$work/pal.spa" --textures 0 --hue 120 -o "$work/expected.spa" >/dev/null
start_and_capture "$work/pal.spa"
key_to "Ready" Return
row=$(convert "$work/shot.png" -crop "$((w * 4 / 10 - 20))x$((h - 20))+$((x + 8))+$((y + 10))" +repage txt:- |
  awk -F'[,:]' '/#0078D7/ && !found {print $1, $2; found = 1}')
[ -n "$row" ] || fail "no selected row to right-click"
read -r rx ry <<<"$row"
xdotool mousemove "$((x + 8 + rx + 10))" "$((y + 10 + ry + 4))" click 3
sleep 0.5
xdotool key c  # the open menu takes the keys: Re&colour...
wait_for_window "Recolour" 100
key_to "Recolour" 1
key_to "Recolour" 2
key_to "Recolour" 0
key_to "Recolour" Return
sleep 0.5
! xwininfo -root -tree | grep -q '"Recolour"' || fail "Enter did not close the Recolour dialog"
# Saves under the name $1 through File > Save.
save_as() {
  xdotool mousemove "$((x + 20))" "$((y + 8))" click 1  # File
  sleep 0.5
  xdotool key Down Down Return  # Open, then Save
  wait_for_window "Save As" 100
  key_to "Save As" ctrl+a
  id=$(xdotool search --name "^Save As\$" | head -1)
  xdotool type --window "$id" "$1"
  key_to "Save As" Return
  wait_for_window "Saved" 100
  key_to "Saved" Return
  sleep 0.3
}
key_to "Quibor Spa Editor" ctrl+z
save_as undone.spa
key_to "Quibor Spa Editor" ctrl+y
save_as redone.spa
stop_program
cmp -s "$work/undone.spa" "$work/pal.spa" || fail "after Ctrl+Z the saved archive is not the one opened"
cmp -s "$work/redone.spa" "$work/expected.spa" || fail "after Ctrl+Y the saved archive differs from quibor-spa recolor's"
cmp -s "$work/redone.spa" "$work/pal.spa" && fail "the recolour changed nothing"

# 5. The edit loop from the keyboard alone, under openbox when it is installed (the test setup
# installs it): keys go where a window manager sends them.
loop_wm="no window manager"
# QUIBOR_SMOKE_WM=none leaves the window manager out.
if [ "${QUIBOR_SMOKE_WM:-openbox}" = openbox ] && command -v openbox >/dev/null; then
  openbox >"$work/openbox.txt" 2>&1 &
  wm=$!
  # Keys go through the window manager once it says it can activate a window.
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTED 2>/dev/null | grep -q _NET_ACTIVE_WINDOW && break
    sleep 0.1
  done
  loop_wm="openbox"
fi
# Two 8 x 8 PLTT16 textures whose palettes are all red.
{ printf 'QSPA\0\0\0\0\0\0\002\0\0\0\0\0'; palette_archive | tail -c +17; palette_archive | tail -c +17; } >"$work/two.spa"
convert -size 8x8 xc:'#00ff00' "$work/green.png"
"$cli" set-color "$work/two.spa" 1 1 '#0000ff' -o "$work/step.spa" >/dev/null
"$cli" import "$work/step.spa" 1 "$work/green.png" -o "$work/loop_expected.spa" >/dev/null
(cd "$work" && exec "$program") >"$work/out.txt" 2>&1 &
pid=$!
wait_for_window "Quibor Spa Editor" 300
sleep 0.5
key_to "Quibor Spa Editor" ctrl+o
wait_for_window "Select a .spa file" 100
type_to "Select a .spa file" "$work/two.spa"
key_to "Select a .spa file" Return
wait_for_window "Ready" 100
key_to "Ready" Return
wait_gone "Ready" 100
key_to "Quibor Spa Editor" Down  # texture 1
key_to "Quibor Spa Editor" Tab   # Export all PNGs
key_to "Quibor Spa Editor" Tab   # the palette
key_to "Quibor Spa Editor" Right # slot 1
key_to "Quibor Spa Editor" Return
wait_for_window "Select Color" 100
key_to "Select Color" alt+h  # the HTML field
key_to "Select Color" ctrl+a
type_to "Select Color" "#0000ff"
key_to "Select Color" Return
wait_gone "Select Color" 100
key_to "Quibor Spa Editor" ctrl+z
sleep 0.2
key_to "Quibor Spa Editor" ctrl+y
sleep 0.2
key_to "Quibor Spa Editor" ctrl+i
wait_for_window "Open" 100
type_to "Open" "$work/green.png"
key_to "Open" Return
wait_for_window "Imported" 100
key_to "Imported" Return
wait_gone "Imported" 100
key_to "Quibor Spa Editor" ctrl+s
wait_for_window "Save As" 100
key_to "Save As" ctrl+a
type_to "Save As" "$work/loop.spa"
key_to "Save As" Return
wait_for_window "Saved" 100
key_to "Saved" Return
wait_gone "Saved" 100
stop_program
cmp -s "$work/loop.spa" "$work/loop_expected.spa" || fail "the keyboard's edit loop saved other bytes than the command line's set-color and import"

echo "smoke: ${w}x${h} window; list and canvas drawn; the red texture shows its 1024 pixels;" \
  "Exit after an edit asks and Cancel keeps the window; recolour, undo, redo and save give the command line's bytes;" \
  "the keyboard's edit loop ($loop_wm) gives them too"
