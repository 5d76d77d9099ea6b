#pragma once
// Text inside the program is UTF-8; these make file-system paths from it and back. A
// std::filesystem::path made straight from a std::string would read it in the local code page
// on Windows.
#include <filesystem>
#include <string>
#include <string_view>

namespace quibor {

// The path a UTF-8 text names.
inline std::filesystem::path utf8_path(std::string_view text) {
  return std::filesystem::path(
      std::u8string_view(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

// The UTF-8 text of a path.
inline std::string utf8_text(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

// `name` inside `folder`, as std::filesystem::path's "/" joins them, but with "/" between the two
// on every system, so that the paths the program shows read the same everywhere (Windows takes
// "/" as well as "\\").
inline std::string join_path(const std::string& folder, const std::string& name) {
#ifdef _WIN32
  if (folder.empty() || utf8_path(name).has_root_path()) return name;
  const char last = folder.back();
  return folder + (last == '/' || last == '\\' || last == ':' ? "" : "/") + name;
#else
  return utf8_text(utf8_path(folder) / utf8_path(name));
#endif
}

}  // namespace quibor
