#pragma once
// No output of a command may be one of its inputs: a PNG exported over the archive it came from
// would lose the archive.
#include <optional>
#include <string>
#include <vector>

namespace quibor::cli {

// True when both paths name one existing file (the same device and inode), so a symbolic or
// hard link to a file is that file.
bool same_file(const std::string& a, const std::string& b);

// The first of `inputs` that writing `output` would overwrite, or nothing. "-" (standard
// output) overwrites nothing.
std::optional<std::string> overwritten_input(const std::string& output,
                                             const std::vector<std::string>& inputs);

}  // namespace quibor::cli
