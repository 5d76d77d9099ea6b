#pragma once
// The bash completion of quibor-spa, written from the command table so it never falls behind.
#include <string>

namespace quibor::cli {

// The completion script: the commands, each command's own options, the values an option takes
// (a --format word, a file, a folder, nothing for a number), file names for operands, and the
// particle archives of a NARC after "FILE#" (listed by the program itself).
std::string completion_script();

}  // namespace quibor::cli
