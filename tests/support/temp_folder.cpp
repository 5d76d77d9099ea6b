#include "support/temp_folder.h"

#include <random>
#include <stdexcept>
#include <system_error>

#include "archive/utf8_path.h"

namespace quibor::testing {

TempFolder::TempFolder(const std::string& prefix) {
  namespace fs = std::filesystem;
  std::random_device seed;
  std::mt19937_64 random(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path candidate =
        fs::temp_directory_path() / (prefix + "-" + std::to_string(random() % 1000000000u));
    std::error_code ec;
    if (fs::create_directory(candidate, ec)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("cannot make a temporary folder");
}

TempFolder::~TempFolder() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::string TempFolder::operator/(const std::string& name) const {
  return utf8_text(path_ / utf8_path(name));
}

}  // namespace quibor::testing
