#!/usr/bin/env bash
# Runs list, export-all, import-all and set-color with the Linux build and with the Windows
# build under wine over the archives, NARCs and ROM images given, and compares what both print
# and write, byte for byte. The Windows build expands its own wildcards, so export-all is given
# a quoted pattern there. Prints one line per check and "N passed, N failed" at the end.
#   tools/compare_windows.sh LINUX_QUIBOR_SPA WINDOWS_QUIBOR_SPA_EXE FILE...
set -uo pipefail
linux=$(realpath "$1") windows=$(realpath "$2")
shift 2
export WINEDEBUG=-all WINEPREFIX=${WINEPREFIX:-$(dirname "$windows")/../../wine-prefix}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
passed=0 failed=0

check() {  # NAME: compares $work/l and $work/w
  if diff -r "$work/l" "$work/w" >/dev/null; then passed=$((passed + 1)); echo "same: $1"
  else failed=$((failed + 1)); echo "DIFFERENT: $1"; diff -r "$work/l" "$work/w" | head -5; fi
}

# run SIDE ARGS...: the command in $work/SIDE, its output and exit status kept beside its files
run() {
  local side=$1 program=$linux
  shift
  [ "$side" = w ] && program="wine $windows"
  (cd "$work/$side" && $program "$@" >stdout 2>stderr; echo $? >status)
  tr -d '\r' <"$work/$side/stderr" >"$work/$side/stderr.txt" && rm "$work/$side/stderr"
}

for file in "$@"; do
  name=$(basename "$file")
  for side in l w; do rm -rf "${work:?}/$side" && mkdir -p "$work/$side" && cp "$file" "$work/$side/$name"; done
  for side in l w; do run $side list "$name"; done
  check "list $name"
  for side in l w; do run $side export-all "$name" -o pngs; done
  check "export-all $name"
  for side in l w; do rm -f "$work/$side"/std* "$work/$side/status"; run $side import-all "$name" pngs -o "again-$name"; done
  check "import-all $name"
  for side in l w; do run $side set-color "$name" 0 1 '#FF0000' -o "red-$name"; done
  check "set-color $name"
done

# Many archives at once, named by a wildcard the Windows build expands itself.
if [ $# -gt 1 ]; then
  for side in l w; do rm -rf "${work:?}/$side" && mkdir -p "$work/$side/in" && cp "$@" "$work/$side/in/"; done
  (cd "$work/l" && "$linux" export-all in/* -o all >stdout 2>stderr.txt; echo $? >status)
  run w export-all 'in/*' -o all
  check "export-all in/* ($# files)"
fi
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
