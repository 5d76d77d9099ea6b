#!/bin/bash
# The layers include strictly downwards: archive <- codec <- exchange <- editor <- views, app, cli.
# The window's interfaces (dialogs, the view, its commands' summary) stay out of the command line,
# and the command line stays out of the window; only the archive layer tells the kinds of file apart. Prints every include that breaks a rule; exit 1
# when there is one.
set -u
src=${1:?usage: check_includes.sh SRC_DIR}
status=0

# check DIR ALLOWED_PATTERN [FORBIDDEN_PATTERN]
check() {
  local dir=$1 allowed=$2 forbidden=${3:-}
  [ -d "$src/$dir" ] || return 0
  while IFS= read -r line; do
    local file=${line%%:*} header
    header=$(sed -E 's/.*#include "([^"]+)".*/\1/' <<<"$line")
    if ! [[ $header =~ ^($allowed)/ ]] || { [ -n "$forbidden" ] && [[ $header =~ ^($forbidden)$ ]]; }; then
      echo "${file#"$src"/}: includes $header"
      status=1
    fi
  done < <(grep -rHE '^#include "' "$src/$dir" --include='*.h' --include='*.cpp')
}

check archive 'archive'
check codec 'archive|codec'
check exchange 'archive|codec|exchange'
check editor 'archive|codec|exchange|editor'
check manual 'manual'
check views 'archive|codec|exchange|editor|views'
check app 'archive|codec|exchange|editor|views|app|manual'
check cli 'archive|codec|exchange|editor|cli|manual' 'editor/(dialogs|editor_view|editor|command_result)\.h'

# What kind a file is (its magic, the .nds name) is decided in src/archive alone.
web=$src/../web/binding
while IFS= read -r hit; do
  echo "${hit#"$src"/}: decides a file's kind outside src/archive (use file_kind)"
  status=1
done < <(grep -rnE 'begins_with_narc|looks_like_rom_image|header_crc_matches|"\.nds"' \
  "$src" $([ -d "$web" ] && echo "$web") --include='*.h' --include='*.cpp' | grep -v "^$src/archive/")
exit $status
