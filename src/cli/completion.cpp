/*
 * Builds a bash script as one string by joining two fixed pieces of shell around text generated
 * from the command table. The fixed head defines the helper functions and works out the current
 * and previous words; completion_script then adds the first-word choices and one case branch per
 * command. Each branch sets the shell variable options and may finish early when the previous word
 * expects a value. Otherwise control falls through to the fixed tail, which offers those options
 * or file names.
 */
#include "cli/completion.h"

#include <string_view>

#include "cli/command_table.h"

namespace quibor::cli {

namespace {

// Member operands are found by cutting $cur at its last "#" until a real file remains:
// "GAME.nds#PATH#N" becomes "GAME.nds#PATH", then "GAME.nds". The 10# prefix forces decimal, so
// "Member 0012" gives 12; without it bash would read the leading zero as octal and reject 08. The
// text stops inside an open if, which completion_script has to close.
constexpr std::string_view HEAD =
    R"(# bash completion for quibor-spa, written from the program's command table when it was built.
# Works with or without the bash-completion package.

# The particle archives of the NARC or ROM image named before a "#" of $cur: FILE#N for a member
# of a NARC, GAME.nds#PATH or GAME.nds#PATH#N for an archive of a ROM image, as list names them.
_quibor_spa_members() {
  local file=${cur%#*} line operand
  while [[ ! -f $file && $file == *'#'* ]]; do file=${file%#*}; done
  [[ -f $file ]] || return
  while read -r line; do
    if [[ $line =~ ^Member\ ([0-9]+)\ .*\ bytes\ +[0-9]+\ textures?$ ]]; then
      operand=$((10#${BASH_REMATCH[1]}))
    elif [[ $line =~ ^(.*[^\ ])\ +[0-9]+\ bytes\ +[0-9]+\ textures?$ ]]; then
      operand=${BASH_REMATCH[1]}
    else
      continue
    fi
    [[ $file#$operand == "$cur"* ]] && COMPREPLY+=("$file#$operand")
  done < <("$program" list -- "$file" 2>/dev/null)
}

# Files (-f) or folders (-d); after a "#", the particle archives of the file before it, if any.
_quibor_spa_files() {
  if [[ $1 == -f && $cur == *'#'* ]]; then
    _quibor_spa_members
    ((${#COMPREPLY[@]})) && return
  fi
  compopt -o filenames 2>/dev/null
  mapfile -t COMPREPLY < <(compgen "$1" -- "$cur")
}

_quibor_spa() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]} program=${COMP_WORDS[0]}
  COMPREPLY=()
  # bash splits "--format=gpl" at "=": the option is then one or two words back.
  if [[ $cur == = ]]; then
    cur=
  elif [[ $prev == = ]]; then
    prev=${COMP_WORDS[COMP_CWORD - 2]}
  fi
  if ((COMP_CWORD == 1)); then
)";

constexpr std::string_view TAIL = R"(  if [[ $cur == -* ]]; then
    mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
  else
    _quibor_spa_files -f
  fi
}
complete -F _quibor_spa quibor-spa
)";

// "-o | --output": the words of an option in a case pattern.
std::string pattern(const OptionId& id) {
  std::string words = std::string(id.long_name);
  if (!id.short_name.empty()) words = std::string(id.short_name) + " | " + words;
  return words;
}

// What completes the value of an option: a line of shell, ending the completion.
std::string value_action(const OptionRule& rule) {
  // Each action returns from the shell function _quibor_spa itself, so the tail cannot replace a
  // value's completions with options or operands.
  switch (rule.kind) {
    case ValueKind::path:
      return "_quibor_spa_files -f; return ;;";
    case ValueKind::folder:
      return "_quibor_spa_files -d; return ;;";
    case ValueKind::choice: {
      std::string words(rule.value_name);
      // compgen -W splits on blanks, so a value name "a|b" becomes the word list "a b". The list
      // sits in single quotes, so a value name must not contain one.
      for (char& c : words) c = c == '|' ? ' ' : c;
      return "mapfile -t COMPREPLY < <(compgen -W '" + words + "' -- \"$cur\"); return ;;";
    }
    // Nothing can be suggested here; the bare return leaves COMPREPLY empty instead of offering
    // file names.
    case ValueKind::none:
    case ValueKind::number:
    case ValueKind::text:
      break;
  }
  return "return ;;";
}

std::string command_branch(const Command& command) {
  std::string options;
  for (const OptionRule& rule : command.options) options += std::string(rule.id.shown()) + " ";
  std::string branch = "    " + std::string(command.name) + ")\n      options='" + options + "--help'\n";
  bool any_value = false;
  for (const OptionRule& rule : command.options) any_value |= rule.kind != ValueKind::none;
  // With no option that takes a value, $prev needs no check and the inner case is left out.
  if (!any_value) return branch + "      ;;\n";
  branch += "      case $prev in\n";
  for (const OptionRule& rule : command.options) {
    if (rule.kind == ValueKind::none) continue;
    branch += "        " + pattern(rule.id) + ") " + value_action(rule) + "\n";
  }
  return branch + "      esac\n      ;;\n";
}

}  // namespace

std::string completion_script() {
  std::string names;
  for (const Command& command : commands()) names += std::string(command.name) + " ";
  std::string script(HEAD);
  script += "    mapfile -t COMPREPLY < <(compgen -W '" + names + "--help --version' -- \"$cur\")\n";
  // The default --help stays in force when the first word matches no command's branch.
  script += "    return\n  fi\n  local options=--help\n  case ${COMP_WORDS[1]} in\n";
  for (const Command& command : commands()) script += command_branch(command);
  script += "  esac\n";
  return script + std::string(TAIL);
}

}  // namespace quibor::cli
