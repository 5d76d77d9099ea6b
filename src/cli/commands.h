#pragma once
// The program quibor-spa: a command line run through the command table (cli/command_table.h).
#include <string>
#include <string_view>
#include <vector>

#include "cli/console.h"

namespace quibor::cli {

inline constexpr int EXIT_DONE = 0;
inline constexpr int EXIT_REFUSED = 1;  // refused or failed, with its message on standard error
inline constexpr int EXIT_USAGE = 2;

// Runs the program on `args` (the words after the program's name) and gives the exit status.
// Every failure is caught and printed to standard error; nothing escapes.
int run(const std::vector<std::string>& args, Console& console);

// The manual page quibor-spa(1) in man(7) markup: the texts of --help and of every COMMAND --help,
// with examples; `date` ("2026-12-16") is the page's date.
std::string manual_page(std::string_view date);

}  // namespace quibor::cli
