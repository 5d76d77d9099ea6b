#!/usr/bin/env bash
# clang-format 14 over the project's own C++ files, by .clang-format.
#   scripts/format.sh           formats them in place
#   scripts/format.sh --check   changes nothing; lists the files that differ and fails if any do
set -euo pipefail
cd "$(dirname "$0")/.."

format=clang-format-14
command -v "$format" >/dev/null || { echo "format: $format is missing (bash scripts/setup.sh --tests)" >&2; exit 2; }
mapfile -t files < <(git ls-files -- '*.cpp' '*.h')

if [ "${1:-}" = "--check" ]; then
  differ=()
  for f in "${files[@]}"; do
    if ! "$format" --style=file "$f" | cmp -s - "$f"; then differ+=("$f"); fi
  done
  if [ ${#differ[@]} -gt 0 ]; then
    printf 'format: %s differs from .clang-format\n' "${differ[@]}" >&2
    echo "format: run bash scripts/format.sh" >&2
    exit 1
  fi
elif [ -n "${1:-}" ]; then
  echo "usage: scripts/format.sh [--check]" >&2
  exit 2
else
  "$format" --style=file -i "${files[@]}"
fi
