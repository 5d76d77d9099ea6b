#include "cli/output_guard.h"

#include "archive/file_io.h"
#include "cli/session.h"

namespace quibor::cli {

bool same_file(const std::string& a, const std::string& b) {
  const auto first = file_identity(a);
  return first && first == file_identity(b);
}

std::optional<std::string> overwritten_input(const std::string& output,
                                             const std::vector<std::string>& inputs) {
  if (output == STANDARD_OUTPUT) return std::nullopt;
  for (const auto& input : inputs) {
    if (same_file(output, input)) return input;
  }
  return std::nullopt;
}

}  // namespace quibor::cli
