#pragma once
// Runs a program as a child process and keeps what it printed and how it ended.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace quibor::testing {

struct ProgramRun {
  int exit_code = -1;  // -1 when the program did not exit normally (a crash, a signal)
  std::string out;
  std::string err;
};

struct RunOptions {
  std::optional<std::string> stdout_path;  // standard output goes to this file, not captured
  std::optional<std::string> stdin_path;   // standard input comes from this file, not the null device
  bool stderr_terminal = false;            // standard error is a pseudo-terminal
};

// Runs `program` with `args`; returns once it has ended and both streams are read.
ProgramRun run_program(const std::string& program, const std::vector<std::string>& args,
                       const RunOptions& options = {});

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir : public TempFolder {
 public:
  TempDir() : TempFolder("quibor-cli") {}
};

}  // namespace quibor::testing
