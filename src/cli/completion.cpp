/*
 * Builds a bash script as one string by joining fixed shell text with parts generated from the
 * command table. HEAD holds the helper functions and opens the main shell function,
 * completion_script adds the command names and one case branch for each command, and TAIL picks
 * what to offer for the current word. The branches pass their results to the fixed text through
 * the shell variables options, valued and kinds, so a name changed on one side must change on the
 * other.
 */
#include "cli/completion.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "cli/command_table.h"

namespace quibor::cli {

namespace {

// Ends inside _quibor_spa with an open if, so it is complete shell only once completion_script has
// added the body and the fi. The helpers see cur, program and valued because bash locals are
// visible to the functions called. In _quibor_spa_members, rest is what follows the typed part:
// with cur GAME.nds#a/ (11 characters) and file GAME.nds (8), the operand a/b/c.narc is cut at 11
// - 8 - 1 = 2, leaving b/c.narc, so the folder GAME.nds#a/b/ is offered once.
constexpr std::string_view HEAD =
    R"sh(# bash completion for quibor-spa, written from the program's command table when it was built.
# Works with or without the bash-completion package.

# The particle archives of the NARC or ROM image named before a "#" of $cur: FILE#N for a member
# of a NARC, GAME.nds#PATH or GAME.nds#PATH#N for an archive of a ROM image, as list names them.
_quibor_spa_members() {
  local file=${cur%#*} line operand rest folder
  local -A seen=()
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
    [[ $file#$operand == "$cur"* ]] || continue
    # A ROM image's paths one folder at a time: what follows $cur up to its next "/".
    rest=${operand:${#cur} - ${#file} - 1}
    if [[ $rest == */* && ${rest%%/*} != *'#'* ]]; then
      folder="$cur${rest%%/*}/"
      [[ ${seen[$folder]} ]] && continue
      seen[$folder]=1
      COMPREPLY+=("$folder")
    else
      COMPREPLY+=("$file#$operand")
    fi
  done < <("$program" list -- "$file" 2>/dev/null)
  [[ ${COMPREPLY[*]} == */ || ${COMPREPLY[*]} == */\ * ]] && compopt -o nospace 2>/dev/null
}

# Texture numbers of the archive $1 (from its list), or slot numbers of its texture $2.
_quibor_spa_numbers() {
  local line n=0
  if [[ -n $2 ]]; then
    while read -r line; do [[ $line == '#'* ]] && COMPREPLY+=("$((n++))"); done \
      < <("$program" palette -- "$1" "$2" 2>/dev/null)
  else
    while read -r line; do
      [[ $line =~ ^Texture\ ([0-9]+)\  ]] && COMPREPLY+=("$((10#${BASH_REMATCH[1]}))")
    done < <("$program" list -- "$1" 2>/dev/null)
  fi
  mapfile -t COMPREPLY < <(compgen -W "${COMPREPLY[*]}" -- "$cur")
}

# The operands typed before the current word, options and their values left out.
_quibor_spa_operands() {
  local i word skip=
  operands=()
  for ((i = 2; i < COMP_CWORD; i++)); do
    word=${COMP_WORDS[i]}
    if [[ $skip ]]; then skip=; continue; fi
    if [[ $word == = ]]; then skip=1; continue; fi
    if [[ $word == -?* ]]; then
      [[ " $valued " == *" $word "* && ${COMP_WORDS[i + 1]} != = ]] && skip=1
      continue
    fi
    operands+=("$word")
  done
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
)sh";

// Reached when the command's branch has not returned with an option's value. The number of
// operands already typed indexes kinds, and past its end the last entry applies: with
// kinds=(archive texture file) and one operand typed, kinds[1] is texture, so the texture numbers
// of operands[0] are offered.
constexpr std::string_view TAIL = R"sh(  if [[ $cur == -* ]]; then
    mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
    return
  fi
  local operands
  _quibor_spa_operands
  local kind=${kinds[${#operands[@]}]:-${kinds[-1]}}
  case $kind in
    archive | archives) _quibor_spa_files -f ;;
    texture) _quibor_spa_numbers "${operands[0]}" ;;
    slot) _quibor_spa_numbers "${operands[0]}" "${operands[1]}" ;;
    color) ;;
    *) _quibor_spa_files -f ;;
  esac
}
complete -F _quibor_spa quibor-spa
)sh";

// "-o | --output": the words of an option in a case pattern.
std::string pattern(const OptionId& id) {
  std::string words = std::string(id.long_name);
  if (!id.short_name.empty()) words = std::string(id.short_name) + " | " + words;
  return words;
}

// What completes the value of an option: a line of shell, ending the completion.
std::string value_action(const OptionRule& rule) {
  switch (rule.kind) {
    case ValueKind::path:
      // The return leaves _quibor_spa before TAIL can add operands, and the ;; closes the arm
      // command_branch opened.
      return "_quibor_spa_files -f; return ;;";
    case ValueKind::folder:
      return "_quibor_spa_files -d; return ;;";
    case ValueKind::choice: {
      // A word that stands for a value to type ("#RRGGBB") is offered by no completion.
      std::string words;
      // Splits at each bar. On the last word find gives npos, which min turns into the length;
      // npos + 1 would wrap to 0 and start over. For gpl|act the words end at 3 and 7, and at goes
      // 0, 4, 8.
      for (std::size_t at = 0; at <= rule.value_name.size();) {
        const std::size_t end = std::min(rule.value_name.find('|', at), rule.value_name.size());
        const std::string_view word = rule.value_name.substr(at, end - at);
        if (!word.starts_with('#')) words += (words.empty() ? "" : " ") + std::string(word);
        at = end + 1;
      }
      // The list stands in single quotes in the script, so a word must not contain one.
      return "mapfile -t COMPREPLY < <(compgen -W '" + words + "' -- \"$cur\"); return ;;";
    }
    // The bare return still matters: without it TAIL would offer operands where a value belongs.
    // An option of kind none does not get here, as command_branch skips it.
    case ValueKind::none:
    case ValueKind::number:
    case ValueKind::text:
      break;
  }
  return "return ;;";
}

// What completes each operand of the usage line, in order: "archive texture file"; the last
// of "ARCHIVE..." repeats.
std::string operand_kinds(const Command& command) {
  std::string kinds;
  std::string_view words = command.operands;
  while (!words.empty()) {
    const auto space = words.find(' ');
    const std::string_view word = words.substr(0, space);
    // After the last word the view is emptied explicitly, since npos + 1 would wrap to 0 and yield
    // the same words forever.
    words = space == std::string_view::npos ? std::string_view() : words.substr(space + 1);
    if (word.starts_with("-")) break;  // the options' part of a usage line
    // These results are the case labels in TAIL, where an unknown one falls back to file names.
    // ARCHIVE INDEX IMAGE.png becomes archive texture file.
    const std::string_view kind = word.starts_with("ARCHIVE")
                                      ? (word.ends_with("...") ? "archives" : "archive")
                                  : word == "INDEX" || word == "FROM" || word == "TO" ? "texture"
                                  : word == "SLOT"                                    ? "slot"
                                  : word.starts_with("'#")                            ? "color"
                                                                                      : "file";
    kinds += (kinds.empty() ? "" : " ") + std::string(kind);
  }
  return kinds;
}

std::string command_branch(const Command& command) {
  std::string options;
  for (const OptionRule& rule : command.options) options += std::string(rule.id.shown()) + " ";
  std::string valued;
  for (const OptionRule& rule : command.options) {
    if (rule.kind == ValueKind::none) continue;
    // Both spellings go in, each followed by a space, because _quibor_spa_operands looks for the
    // exact word between spaces to tell that the next word is a value and not an operand.
    valued += std::string(rule.id.long_name) + " ";
    if (!rule.id.short_name.empty()) valued += std::string(rule.id.short_name) + " ";
  }
  std::string branch = "    " + std::string(command.name) + ")\n      options='" + options + "--help'\n" +
                       "      valued='" + valued + "'\n      kinds=(" + operand_kinds(command) + ")\n";
  bool any_value = false;
  for (const OptionRule& rule : command.options) any_value |= rule.kind != ValueKind::none;
  if (!any_value) return branch + "      ;;\n";
  branch += "      case $prev in\n";
  for (const OptionRule& rule : command.options) {
    // A switch gets no arm, so the word after it is completed as an operand.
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
  // Defaults for a first word that matches no command: --help as the option and file names as
  // operands.
  script += "    return\n  fi\n  local options=--help valued= kinds=(file)\n  case ${COMP_WORDS[1]} in\n";
  for (const Command& command : commands()) script += command_branch(command);
  script += "  esac\n";
  return script + std::string(TAIL);
}

}  // namespace quibor::cli
