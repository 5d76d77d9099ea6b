#include <cstdio>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/console.h"

int main(int argc, char** argv) {
  using namespace quibor::cli;
  Console console(stdout, stderr, is_terminal(stderr));
  int status = EXIT_REFUSED;
  try {
    status = run({argv + (argc > 0 ? 1 : 0), argv + argc}, console);
  } catch (...) {
    // run() catches everything itself; only copying the arguments could get here.
    std::fputs("quibor-spa: out of memory\n", stderr);
  }
  // A listing cut short by a full disk must not pass for a complete one.
  if (console.output_failed()) {
    std::fputs("quibor-spa: cannot write to standard output\n", stderr);
    if (status == EXIT_DONE) status = EXIT_REFUSED;
  }
  return status;
}
