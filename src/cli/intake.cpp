#include "cli/intake.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "archive/file_io.h"
#include "archive/utf8_path.h"

namespace quibor::cli {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";

bool is_separator(char c) {
  return c == '/' || c == '\\';
}

bool has_wildcard(std::string_view text) {
  return text.find_first_of("*?") != std::string_view::npos;
}

// The bytes of one UTF-8 character at `pos` (a stray byte counts as one).
std::size_t char_length(std::string_view text, std::size_t pos) {
  const auto lead = static_cast<std::uint8_t>(text[pos]);
  std::size_t n = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  n = std::min(n, text.size() - pos);
  for (std::size_t i = 1; i < n; ++i) {
    if ((static_cast<std::uint8_t>(text[pos + i]) & 0xC0) != 0x80) return i;
  }
  return n;
}

// Whether `name` matches `pattern`, "?" standing for one character and "*" for any run of them.
bool matches(std::string_view pattern, std::string_view name) {
  std::size_t p = 0;
  std::size_t n = 0;
  std::size_t star = std::string_view::npos;  // the last "*" seen, to go back to
  std::size_t resume = 0;                     // where in `name` that "*" stops now
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = n;
    } else if (p < pattern.size() && pattern[p] == '?') {
      ++p;
      n += char_length(name, n);
    } else if (p < pattern.size() && pattern[p] == name[n]) {
      ++p;
      ++n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      resume += char_length(name, resume);
      n = resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

// One folder level of a pattern and the separator written after it ("" for the last).
struct Part {
  std::string text;
  std::string separator;
};

std::vector<Part> split_parts(const std::string& pattern) {
  std::vector<Part> parts(1);
  for (const char c : pattern) {
    if (is_separator(c)) {
      parts.back().separator += c;
      continue;
    }
    if (!parts.back().separator.empty()) parts.emplace_back();
    parts.back().text += c;
  }
  return parts;
}

// Adds to `found` every path that parts[i...] match below `prefix` (a folder's text with its
// separator, or "" for the current folder).
void walk(const std::vector<Part>& parts, std::size_t i, const std::string& prefix,
          std::vector<std::string>& found) {
  const Part& part = parts[i];
  const bool last = i + 1 == parts.size();
  std::error_code ec;
  if (!has_wildcard(part.text)) {
    const std::string path = prefix + part.text;
    if (last) {
      if (fs::exists(fs::symlink_status(utf8_path(path), ec))) found.push_back(path);
    } else {
      walk(parts, i + 1, path + part.separator, found);
    }
    return;
  }
  const fs::path folder = prefix.empty() ? utf8_path(".") : utf8_path(prefix);
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = utf8_text(it->path().filename());
    if (name.starts_with('.') && !part.text.starts_with('.')) continue;
    if (!matches(part.text, name)) continue;
    if (last) {
      if (part.separator.empty() || it->is_directory(ec)) found.push_back(prefix + name + part.separator);
    } else if (it->is_directory(ec)) {
      walk(parts, i + 1, prefix + name + part.separator, found);
    }
  }
}

// The lines of a response file as arguments.
void add_lines(const std::string& path, std::vector<std::string>& out) {
  const Bytes bytes = read_whole_file(path);
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (text.starts_with(BYTE_ORDER_MARK)) text.remove_prefix(BYTE_ORDER_MARK.size());
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (!line.empty()) out.emplace_back(line);
  }
}

}  // namespace

std::vector<std::string> read_response_files(const std::vector<std::string>& args) {
  std::vector<std::string> out;
  out.reserve(args.size());
  for (const auto& arg : args) {
    if (arg.size() > 1 && arg[0] == '@') {
      add_lines(arg.substr(1), out);
    } else {
      out.push_back(arg);
    }
  }
  return out;
}

std::vector<std::string> expand_wildcards(const std::vector<std::string>& args) {
  std::vector<std::string> out;
  out.reserve(args.size());
  for (const auto& arg : args) {
    if (arg.starts_with('-') || !has_wildcard(arg)) {
      out.push_back(arg);
      continue;
    }
    std::vector<std::string> found;
    walk(split_parts(arg), 0, "", found);
    if (found.empty()) {
      out.push_back(arg);
      continue;
    }
    std::sort(found.begin(), found.end());
    out.insert(out.end(), found.begin(), found.end());
  }
  return out;
}

bool program_expands_wildcards() {
#ifdef _WIN32
  return true;
#else
  return false;
#endif
}

}  // namespace quibor::cli
