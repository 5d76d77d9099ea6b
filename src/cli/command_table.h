#pragma once
// Every command of quibor-spa in one table: its operands, its options, its texts and the
// function that runs it. Parsing, --help, the manual page and the completion all read it.
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "cli/options.h"

namespace quibor::cli {

class Session;

inline constexpr std::size_t MANY = static_cast<std::size_t>(-1);

struct Command {
  std::string_view name;
  std::string_view operands;  // the operands in the usage line: "ARCHIVE INDEX IMAGE.png"
  std::string_view summary;   // one line for the program's help
  std::string_view help;      // what it does, shown by COMMAND --help
  std::size_t min_operands = 0;
  std::size_t max_operands = 0;
  std::span<const OptionRule> options = {};
  int (*run)(Session&, const Invocation&) = nullptr;
  std::string_view exit_status = {};  // when not the program's own
  // Runs until stopped (watch): it reads its files into memory instead of mapping them, as
  // another program may rewrite them meanwhile.
  bool long_lived = false;
};

// The commands, in the order --help lists them.
std::span<const Command> commands();

// The command of that name, or nothing.
const Command* find_command(std::string_view name);

// The words after the command's name in its usage line: "ARCHIVE INDEX FILE -o OUT.spa".
std::string usage_of(const Command& command);

}  // namespace quibor::cli
