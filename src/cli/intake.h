#pragma once
// The program's arguments as the commands see them: response files read, and on Windows, where
// the shell leaves them to the program, wildcards expanded.
#include <string>
#include <vector>

namespace quibor::cli {

// `args` with each "@FILE" replaced by the lines of FILE, one argument a line (a line break of
// either system ends a line, empty lines are skipped, a UTF-8 byte order mark at the start is
// dropped, and a line is taken as it is: no "@" inside is read again). Throws Failure naming the
// file when it cannot be read.
std::vector<std::string> read_response_files(const std::vector<std::string>& args);

// `args` with each argument holding "*" or "?" replaced by the paths it matches, sorted by their
// bytes as a POSIX shell in the C locale sorts them; "*" and "?" do not match a leading "." nor
// a folder separator ("/" or "\"). An argument that matches nothing, and an option ("-..."), stay
// as they are.
std::vector<std::string> expand_wildcards(const std::vector<std::string>& args);

// Whether this system's shell leaves wildcards to the program.
bool program_expands_wildcards();

}  // namespace quibor::cli
