#include "app/command_guard.h"

#include <cstdio>
#include <exception>

namespace quibor {

void run_guarded(const std::function<void()>& command) noexcept {
  // stdio rather than iostreams: writing can then not throw out of this function.
  try {
    command();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "unknown failure in a command\n");
  }
  std::fflush(stderr);
}

}  // namespace quibor
