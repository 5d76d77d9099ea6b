#pragma once
// A fresh folder under the system's temporary folder, removed with everything in it; the same
// on every system the tests run on.
#include <filesystem>
#include <string>

namespace quibor::testing {

// Makes a fresh folder under the system's temporary folder whose name starts with `prefix`
// ("quibor-cli" gives quibor-cli-1a2b3c...) and gives its path. Throws std::runtime_error.
std::filesystem::path make_temp_folder(const std::string& prefix);

// Makes `path` a pipe that no program writes to, which a read must not wait on, and gives true;
// false, having made nothing, on Windows, which has no pipes in folders.
bool make_empty_pipe(const std::string& path);

class TempFolder {
 public:
  // `prefix` starts the folder's name ("quibor-cli" gives quibor-cli-1a2b3c...).
  explicit TempFolder(const std::string& prefix = "quibor-test");
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }
  // The UTF-8 path of `name` inside the folder.
  std::string operator/(const std::string& name) const;

 private:
  std::filesystem::path path_;
};

}  // namespace quibor::testing
