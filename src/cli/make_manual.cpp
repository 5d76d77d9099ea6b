// Writes the manual page quibor-spa(1) at build time, from the texts the program's --help prints.
#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>

#include "archive/file_io.h"
#include "cli/commands.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: make_manual OUTPUT.1\n", stderr);
    return 2;
  }
  try {
    const std::string page = quibor::cli::manual_page();
    quibor::write_file_atomic(argv[1], {reinterpret_cast<const std::uint8_t*>(page.data()), page.size()});
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_manual: %s\n", e.what());
    return 1;
  }
  return 0;
}
