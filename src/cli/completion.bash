# bash completion for quibor-spa. The commands and options come from the program's own help, so
# they never fall behind it. Works with or without the bash-completion package.
_quibor_spa() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]} program=${COMP_WORDS[0]}
  COMPREPLY=()
  if ((COMP_CWORD == 1)); then
    local commands
    commands=$("$program" --help 2>/dev/null | sed -n 's/^  \([a-z][a-z0-9-]*\) .*/\1/p')
    mapfile -t COMPREPLY < <(compgen -W "$commands --help --version" -- "$cur")
    return
  fi
  case $prev in
    --scale | --format | --hue | --saturation | --lightness | --map | --textures) return ;;
    -o | --output) ;;
    *)
      if [[ $cur == -* ]]; then
        local options
        options=$("$program" "${COMP_WORDS[1]}" --help 2>/dev/null | sed -n '1s/^usage: [^ ]* [^ ]*//p' |
          grep -oE '(^| |\[)--?[a-z][a-z-]*' | tr -d ' [')
        mapfile -t COMPREPLY < <(compgen -W "$options --help" -- "$cur")
        return
      fi
      ;;
  esac
  compopt -o filenames 2>/dev/null
  mapfile -t COMPREPLY < <(compgen -f -- "$cur")
}
complete -F _quibor_spa quibor-spa
