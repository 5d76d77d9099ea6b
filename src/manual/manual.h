#pragma once
// Manual pages in man(7) markup, made from the same texts as a program's --help so the two never
// disagree: quibor-spa(1) and quibor-spa-editor(1).
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quibor {

struct ManualCommand {
  std::string_view name;
  std::string usage;                 // the words after the command's name
  std::string_view help;             // what COMMAND --help says after its usage line
  std::string_view options_heading;  // "Options:"
  std::vector<std::string> options;  // the option list as --help aligns it, one line each
  std::string_view exit_status;      // when not the program's own
};

// A titled section of tagged paragraphs ("KEYS AND MOUSE": "Ctrl+Z", what it does).
struct ManualSection {
  std::string_view title;
  std::vector<std::pair<std::string_view, std::string_view>> entries;
};

// One recipe of EXAMPLES: what it does, then the lines a person types (comments start with "#").
struct ManualExample {
  std::string_view what;
  std::vector<std::string_view> lines;
};

struct ManualText {
  std::string_view program;  // "quibor-spa"
  std::string_view version;
  std::string_view date;                // "2026-12-16", the build's date; empty for none
  std::string_view summary;             // one line, for NAME
  std::vector<std::string_view> usage;  // SYNOPSIS lines after the program's name, besides the commands'
  std::string_view description;         // paragraphs separated by blank lines
  std::vector<ManualCommand> commands;
  std::vector<ManualSection> sections;                                 // after COMMANDS
  std::vector<std::pair<std::string_view, std::string_view>> options;  // "-h, --help", what it does
  std::string_view exit_status;
  std::vector<ManualExample> examples;
  std::vector<std::string_view> see_also;  // other pages of section 1, by name
};

// The page in man(7) markup; a part left empty gets no section.
std::string render_manual(const ManualText& text);

}  // namespace quibor
