/*
 * Compares files by the identity file_identity reports, not by the text of their paths. InputFiles
 * keeps one name for each identity, and an output is looked up among them.
 */
#include "cli/output_guard.h"

#include "archive/file_io.h"
#include "cli/session.h"

namespace quibor::cli {

bool same_file(const std::string& a, const std::string& b) {
  // Two missing files would both give nothing and compare equal, so the first must exist.
  const auto first = file_identity(a);
  return first && first == file_identity(b);
}

InputFiles::InputFiles(const std::vector<std::string>& paths) {
  for (const auto& path : paths) add(path);
}

InputFiles::InputFiles(std::initializer_list<std::string> paths) {
  for (const auto& path : paths) add(path);
}

void InputFiles::add(const std::string& path) {
  if (const auto id = file_identity(path)) named_.emplace(*id, path);  // the first name stays
}

std::optional<std::string> InputFiles::overwritten_by(const std::string& output) const {
  if (output == STANDARD_OUTPUT || named_.empty()) return std::nullopt;
  const auto id = file_identity(output);
  // An output that does not exist yet has no identity and overwrites nothing.
  if (!id) return std::nullopt;
  const auto it = named_.find(*id);
  if (it == named_.end()) return std::nullopt;
  return it->second;
}

std::optional<std::string> overwritten_input(const std::string& output, const InputFiles& inputs) {
  return inputs.overwritten_by(output);
}

}  // namespace quibor::cli
