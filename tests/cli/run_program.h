#pragma once
// Runs a program as a child process and keeps what it printed and how it ended.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quibor::testing {

struct ProgramRun {
  int exit_code = -1;  // -1 when the program did not exit normally (a crash, a signal)
  std::string out;
  std::string err;
};

struct RunOptions {
  std::optional<std::string> stdout_path;  // standard output goes to this file, not captured
  bool stderr_terminal = false;            // standard error is a pseudo-terminal
};

// Runs `program` with `args`; returns once it has ended and both streams are read.
ProgramRun run_program(const std::string& program, const std::vector<std::string>& args,
                       const RunOptions& options = {});

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

}  // namespace quibor::testing
