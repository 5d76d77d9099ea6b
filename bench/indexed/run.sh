#!/usr/bin/env bash
# Indexed PNGs over real archives: bash bench/indexed/run.sh [ARCHIVE...]
# (default: $QUIBOR_SHARED/spa-corpus/*.spa and $QUIBOR_SHARED/narc/*.narc, QUIBOR_SHARED ../shared;
# nothing of them is kept).
#   1. quibor-spa export-all --indexed, then import of every PNG one by one: the archive written
#      must be the input, byte for byte (cmp).
#   2. Every PNG: pngcheck passes, ImageMagick's identify and Pillow read it as paletted.
#   3. indexed_check: the indexed PNG through libpng's RGBA transform against the plain export,
#      and one-pixel edits by ImageMagick's convert imported back (see indexed_check.cpp).
# Needs the Debian packages pngcheck, imagemagick and python3-pil, and a build in build/.
set -euo pipefail
cd "$(dirname "$0")/../.."
bin=build/bin
for tool in pngcheck /usr/bin/identify /usr/bin/convert /usr/bin/python3; do
  command -v "$tool" > /dev/null || { echo "missing $tool (Debian: pngcheck imagemagick python3-pil)" >&2; exit 2; }
done
cmake --build build --target quibor-spa indexed_check > /dev/null
shared=${QUIBOR_SHARED:-../shared}
if [ $# -eq 0 ]; then set -- "$shared"/spa-corpus/*.spa "$shared"/narc/*.narc; fi
[ -e "$1" ] || { echo "no archives: name them, or set QUIBOR_SHARED to the folder of spa-corpus/ and narc/" >&2; exit 2; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

same=0 differ=0 archives=0 pngs=0 pngcheck_ok=0 identify_indexed=0
for file in "$@"; do
  # The operands of its particle archives: a .spa itself, a NARC's members as NARC#N.
  operands=()
  if [ "$(head -c 4 "$file")" = "NARC" ]; then
    while read -r member; do operands+=("#$((10#$member))"); done \
      < <("$bin/quibor-spa" list "$file" | awk '/textures?$/ && !/not a particle/ {print $2}')
  else
    operands+=("")
  fi
  work="$tmp/work.${file##*.}"
  cp "$file" "$work" && chmod u+w "$work"
  for operand in "${operands[@]}"; do
    archives=$((archives + 1))
    out="$tmp/pngs/$archives"
    "$bin/quibor-spa" export-all --indexed "$file$operand" -o "$out" > /dev/null
    for png in "$out"/texture_*.png; do
      [ -e "$png" ] || continue
      n=${png##*texture_} && n=$((10#${n%.png}))
      "$bin/quibor-spa" import "$work$operand" "$n" "$png" -o "$work" > /dev/null
      pngs=$((pngs + 1))
      pngcheck -q "$png" > /dev/null 2>&1 && pngcheck_ok=$((pngcheck_ok + 1))
      # identify's %[type] says what the pixels look like (Bilevel, Grayscale); this is the PNG's own.
      [ "$(/usr/bin/identify -format '%[png:IHDR.color-type-orig]' "$png")" = 3 ] && identify_indexed=$((identify_indexed + 1))
    done
  done
  if cmp -s "$work" "$file"; then same=$((same + 1)); else differ=$((differ + 1)) && echo "differs: $file"; fi
done
pillow_indexed=$(/usr/bin/python3 - "$tmp" << 'EOF'
import pathlib, sys
from PIL import Image
print(sum(Image.open(p).mode == "P" for p in pathlib.Path(sys.argv[1]).glob("pngs/*/texture_*.png")))
EOF
)
echo "files: $((same + differ)) ($archives particle archives), identical after export-all --indexed and an import of each PNG: $same"
echo "PNGs: $pngs, pngcheck passes: $pngcheck_ok, ImageMagick reads colour type 3: $identify_indexed, Pillow mode P: $pillow_indexed"
echo "(DIRECT and COMP4x4 textures are written as RGBA, so they count in PNGs but not as paletted)"
"$bin/indexed_check" "$tmp/check" "$@"
