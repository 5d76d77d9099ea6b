#!/usr/bin/env bash
# Builds the Debian package from the source tree in build-package/ and leaves there one file,
# build-package/quibor-spa-editor_<version>_<architecture>.deb, made by CPack with the dependencies
# dpkg-shlibdeps finds, then checked by lintian (an error fails the script).
#   scripts/package.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/setup.sh --package

dir=build-package
# Debian's own compiler and linker flags (hardening included), and no library linked that the
# programs never call, so that no package is a dependency for nothing.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
ldflags="$(dpkg-buildflags --get LDFLAGS) -Wl,--as-needed"

cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DQUIBOR_WERROR=OFF \
  -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" >/dev/null
cmake --build "$dir"
rm -f "$dir"/*.deb
(cd "$dir" && cpack -G DEB >/dev/null)

debs=("$dir"/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "package.sh: expected one .deb in $dir" >&2; exit 1; }
lintian --fail-on error "${debs[0]}"
echo "${debs[0]}"
