#!/usr/bin/env bash
# Installs the Debian 12 packages the project needs. Idempotent: it asks apt for nothing when
# every package is already there.
#   scripts/setup.sh           what building and running the editor needs
#   scripts/setup.sh --tests   that, and what the tests, benchmarks, fuzzing and format check need
#   scripts/setup.sh --package that, and what making and checking the Debian package needs
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config
  qt6-base-dev libgl-dev libpng-dev fonts-dejavu-core
)
if [ "${1:-}" = "--tests" ]; then
  packages+=(
    libgtest-dev libgmock-dev libbenchmark-dev zlib1g-dev
    clang-14 libclang-rt-14-dev clang-format-14
    xvfb xauth x11-utils x11-apps xdotool imagemagick openbox
    python3 python3-pil pngquant
    desktop-file-utils appstream man-db
    emscripten node-acorn dpkg-dev chromium
  )
elif [ "${1:-}" = "--package" ]; then
  packages+=(dpkg-dev file lintian)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
