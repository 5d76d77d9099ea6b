#pragma once
// The manual page quibor-spa(1), made from the same texts as --help so the two never disagree.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quibor::cli {

struct ManualCommand {
  std::string_view name;
  std::string usage;                 // the words after the command's name
  std::string_view help;             // what COMMAND --help says after its usage line
  std::string_view options_heading;  // "Options:"
  std::vector<std::string> options;  // the option list as --help aligns it, one line each
  std::string_view exit_status;      // when not the program's own
};

struct ManualText {
  std::string_view program;  // "quibor-spa"
  std::string_view version;
  std::string_view summary;      // one line, for NAME
  std::string_view description;  // paragraphs separated by blank lines
  std::vector<ManualCommand> commands;
  std::vector<std::pair<std::string_view, std::string_view>> options;  // "-h, --help", what it does
  std::string_view exit_status;
};

// The page in man(7) markup.
std::string render_manual(const ManualText& text);

}  // namespace quibor::cli
