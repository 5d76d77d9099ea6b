/*
 * Creates scratch folders under random names and ties a folder's life to a TempFolder object.
 */
#include "support/temp_folder.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <random>
#include <stdexcept>
#include <system_error>

#include "archive/utf8_path.h"

namespace quibor::testing {

std::filesystem::path make_temp_folder(const std::string& prefix) {
  namespace fs = std::filesystem;
  std::random_device seed;
  std::mt19937_64 random(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path candidate =
        fs::temp_directory_path() / (prefix + "-" + std::to_string(random() % 1000000000u));
    std::error_code ec;
    // False without an error means the name is taken, so another is tried; real errors also use up
    // attempts until the throw below.
    if (fs::create_directory(candidate, ec)) return candidate;
  }
  throw std::runtime_error("cannot make a temporary folder");
}

TempFolder::TempFolder(const std::string& prefix) : path_(make_temp_folder(prefix)) {}

TempFolder::~TempFolder() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::string TempFolder::operator/(const std::string& name) const {
  return utf8_text(path_ / utf8_path(name));
}

bool make_empty_pipe([[maybe_unused]] const std::string& path) {
#ifdef _WIN32
  return false;
#else
  // mkfifo also fails when the path already exists.
  if (::mkfifo(path.c_str(), 0600) != 0) throw std::runtime_error("mkfifo " + path + " failed");
  return true;
#endif
}

}  // namespace quibor::testing
