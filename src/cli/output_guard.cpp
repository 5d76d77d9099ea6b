/*
 * Guards inputs by asking the file system whether two paths lead to one file, not by comparing
 * text; a lookup error, as for two paths that do not exist, counts as no match.
 */
#include "cli/output_guard.h"

#include <filesystem>
#include <system_error>

#include "cli/session.h"

namespace quibor::cli {

bool same_file(const std::string& a, const std::string& b) {
  std::error_code ec;
  return std::filesystem::equivalent(a, b, ec) && !ec;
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
