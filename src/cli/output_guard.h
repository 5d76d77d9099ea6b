#pragma once
// No output of a command may be one of its inputs: a PNG exported over the archive it came from
// would lose the archive.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "archive/file_io.h"

namespace quibor::cli {

// True when both paths name one existing file (the same device and inode), so a symbolic or
// hard link to a file is that file.
bool same_file(const std::string& a, const std::string& b);

// The files a command reads, each identified once: checking an output then costs one look at
// the output, however many inputs there are (an export of a thousand archives writes tens of
// thousands of files). Inputs that do not exist are no file an output could overwrite; "-",
// read as standard input, is one only where a file is called so.
class InputFiles {
 public:
  InputFiles(const std::vector<std::string>& paths);  // NOLINT: a list of paths is a set of inputs
  InputFiles(std::initializer_list<std::string> paths);

  // The first input (as it was named) that writing `output` would overwrite, or nothing. "-"
  // (standard output) overwrites nothing.
  std::optional<std::string> overwritten_by(const std::string& output) const;

 private:
  void add(const std::string& path);
  struct Hash {
    std::size_t operator()(const FileIdentity& id) const {
      return std::hash<std::uint64_t>()(id.file * 31u + id.device);
    }
  };
  std::unordered_map<FileIdentity, std::string, Hash> named_;
};

// The first of `inputs` that writing `output` would overwrite, or nothing.
std::optional<std::string> overwritten_input(const std::string& output, const InputFiles& inputs);

}  // namespace quibor::cli
