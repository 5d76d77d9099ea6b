#pragma once
// What every test of quibor-spa needs: running it, writing its input files, reading its lines.
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "archive/bytes.h"
#include "cli/run_program.h"

namespace quibor::testing {

inline ProgramRun spa(const std::vector<std::string>& args, const RunOptions& options = {}) {
  return run_program(QUIBOR_SPA_EXE, args, options);
}

inline void write_file(const std::string& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline void write_file(const std::string& path, std::string_view text) {
  write_file(path, Bytes(text.begin(), text.end()));
}

// `text` as a JSON string holds it, without the quotes (a Windows path's backslashes doubled).
inline std::string json_text(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out;
}

// A final newline adds no empty last line: "a\nb\n" gives two lines, and empty text gives none.
inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace quibor::testing
