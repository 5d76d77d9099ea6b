#!/usr/bin/env bash
# Checks what `cmake --install` lays out for the Debian package, in a scratch root:
#   check_install.sh files <build dir> <version>
#       every file the package holds and no other, icons of the size their folder names, manual
#       pages that man renders without a warning, and both programs saying the version (the
#       editor with no display)
#   check_install.sh desktop <build dir>     desktop-file-validate on the menu entry
#   check_install.sh appstream <build dir>   appstreamcli on the metadata and the whole tree
# The last two are skipped (exit 77) where the tool is not installed.
set -euo pipefail
mode=$1
build=$2
version=${3:-}

fail() { echo "check_install: $*" >&2; exit 1; }
need() { command -v "$1" >/dev/null || { echo "$1 is not installed: skipped"; exit 77; }; }
case $mode in
  desktop) need desktop-file-validate ;;
  appstream) need appstreamcli ;;
  files) ;;
  *) fail "unknown mode $mode" ;;
esac

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
DESTDIR=$root "${CMAKE:-cmake}" --install "$build" --prefix /usr >/dev/null
usr=$root/usr
metainfo=share/metainfo/io.github.quibor.spa_editor.metainfo.xml
entry=share/applications/quibor-spa-editor.desktop

if [ "$mode" = desktop ]; then
  desktop-file-validate "$usr/$entry"
  exit
fi
if [ "$mode" = appstream ]; then
  appstreamcli validate --no-net "$usr/$metainfo"
  appstreamcli validate-tree --no-net "$root"
  exit
fi

icon_sizes=(16 32 48 64 128 256)
expected=(
  bin/quibor-spa
  bin/quibor-spa-editor
  share/man/man1/quibor-spa.1
  share/man/man1/quibor-spa-editor.1
  share/bash-completion/completions/quibor-spa
  "$entry"
  share/mime/packages/quibor-spa-editor.xml
  "$metainfo"
  share/quibor-spa-editor/icono.ico
  share/doc/quibor-spa-editor/copyright
  share/doc/quibor-spa-editor/changelog
)
for size in "${icon_sizes[@]}"; do expected+=("share/icons/hicolor/${size}x$size/apps/quibor-spa-editor.png"); done
actual=$(cd "$usr" && find . ! -type d | sed 's|^\./||' | sort)
missing=$(comm -23 <(printf '%s\n' "${expected[@]}" | sort) <(echo "$actual"))
extra=$(comm -13 <(printf '%s\n' "${expected[@]}" | sort) <(echo "$actual"))
[ -z "$missing" ] || fail "not installed: $missing"
[ -z "$extra" ] || fail "installed but not meant for the package: $extra"
[ "$(find "$root" -mindepth 1 -maxdepth 1)" = "$usr" ] || fail "files outside /usr"

# A PNG's width and height are the big-endian words at bytes 16 and 20.
for size in "${icon_sizes[@]}"; do
  png=$usr/share/icons/hicolor/${size}x$size/apps/quibor-spa-editor.png
  read -r w h < <(od -An -tu4 --endian=big -j16 -N8 "$png")
  [ "$w" = "$size" ] && [ "$h" = "$size" ] || fail "${size}x$size icon is ${w}x$h"
done

if command -v man >/dev/null; then
  for page in quibor-spa quibor-spa-editor; do
    # What lintian runs on a manual page; any line on standard error is a fault in the page.
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z \
      "$usr/share/man/man1/$page.1" 2>&1 >/dev/null) || fail "man could not render $page.1"
    [ -z "$warnings" ] || fail "$page.1: $warnings"
  done
fi

no_display=(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM)
[ "$("${no_display[@]}" "$usr/bin/quibor-spa-editor" --version)" = "quibor-spa-editor $version" ] ||
  fail "quibor-spa-editor --version does not say $version"
[ "$("$usr/bin/quibor-spa" --version)" = "quibor-spa $version" ] || fail "quibor-spa --version does not say $version"
help=$("${no_display[@]}" "$usr/bin/quibor-spa-editor" --help) || fail "quibor-spa-editor --help failed"
[[ $help == "usage: quibor-spa-editor [ARCHIVE]"* ]] || fail "quibor-spa-editor --help: $help"

# The menu entry starts a program of the package.
exec_line=$(grep -m1 '^Exec=' "$usr/$entry")
program=${exec_line#Exec=}
[ -x "$usr/bin/${program%% *}" ] || fail "the menu entry runs ${program%% *}, which is not installed"
echo "check_install: $(echo "$actual" | wc -l) files, versions $version, manual pages clean"
