// Writes the manual page quibor-spa(1) and the bash completion at build time, from the command
// table that the program's parsing and --help read.
#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>

#include "archive/file_io.h"
#include "cli/commands.h"
#include "cli/completion.h"

namespace {

void write_text(const char* path, const std::string& text) {
  quibor::write_whole_file(path, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fputs("usage: make_docs MANUAL.1 COMPLETION.bash DATE\n", stderr);
    return 2;
  }
  try {
    write_text(argv[1], quibor::cli::manual_page(argv[3]));
    write_text(argv[2], quibor::cli::completion_script());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_docs: %s\n", e.what());
    return 1;
  }
  return 0;
}
