// What `cmake --install` puts beside quibor-spa: the manual page, which says what --help says,
// and the bash completion, which completes from the program's own help.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "archive/file_io.h"
#include "cli/cli_support.h"
#include "cli/run_program.h"

namespace quibor::testing {
namespace {

namespace fs = std::filesystem;

// A line of text as man(7) markup writes it.
std::string roff(const std::string& line) {
  std::string out = !line.empty() && (line[0] == '.' || line[0] == '\'') ? "\\&" : "";
  for (const char c : line) out += c == '-' ? "\\-" : c == '\\' ? "\\e" : std::string(1, c);
  return out;
}

// The commands --help lists, with their usage.
std::vector<std::pair<std::string, std::string>> listed_commands() {
  std::vector<std::pair<std::string, std::string>> commands;
  for (const auto& line : lines_of(spa({"--help"}).out)) {
    if (line.size() > 2 && line.rfind("  ", 0) == 0 && line[2] != ' ' && line[2] != '-') {
      const std::size_t space = line.find(' ', 2);
      commands.emplace_back(line.substr(2, space - 2), line.substr(space + 1));
    }
  }
  return commands;
}

class Installed : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    run_ = new ProgramRun(run_program(QUIBOR_CMAKE, {"--install", QUIBOR_BINARY_DIR, "--component", "cli",
                                                     "--prefix", dir_->path().string()}));
  }
  static void TearDownTestSuite() {
    delete run_;
    delete dir_;
  }
  static std::string file(const std::string& relative) { return (dir_->path() / relative).string(); }

  static TempDir* dir_;
  static ProgramRun* run_;
};
TempDir* Installed::dir_ = nullptr;
ProgramRun* Installed::run_ = nullptr;

TEST_F(Installed, TheManualSaysWhatHelpSays) {
  ASSERT_EQ(run_->exit_code, 0) << run_->out << run_->err;
  EXPECT_TRUE(fs::exists(file("bin/quibor-spa")));
  const std::string page_text = [] {
    const Bytes bytes = read_whole_file(file("share/man/man1/quibor-spa.1"));
    return std::string(bytes.begin(), bytes.end());
  }();
  const auto page_lines = lines_of(page_text);
  const std::set<std::string> page(page_lines.begin(), page_lines.end());
  EXPECT_THAT(page_text, ::testing::StartsWith(".TH QUIBOR\\-SPA 1"));

  const auto commands = listed_commands();
  ASSERT_GE(commands.size(), 10u);
  for (const auto& [name, usage] : commands) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(page.contains(".B " + roff(name + " " + usage)));
    const auto help = lines_of(spa({name, "--help"}).out);
    ASSERT_GT(help.size(), 2u);
    for (std::size_t i = 2; i < help.size(); ++i) {
      if (help[i].empty()) continue;
      // The program's own exit status closes every command's help and is said once in the manual.
      EXPECT_TRUE(page.contains(roff(help[i]))) << "missing from the manual: " << help[i];
    }
  }
}

// What the completion offers for a command line whose last word is being typed.
std::string complete(const std::string& script, const std::vector<std::string>& words) {
  std::string line = "source '" + script + "'; COMP_WORDS=('" + std::string(QUIBOR_SPA_EXE) + "'";
  for (const auto& w : words) line += " '" + w + "'";
  line += "); COMP_CWORD=" + std::to_string(words.size()) + "; _quibor_spa; echo \"${COMPREPLY[*]}\"";
  return run_program("/bin/bash", {"--norc", "-c", line}).out;
}

TEST_F(Installed, BashCompletionOffersTheCommandsAndTheirOptions) {
  ASSERT_EQ(run_->exit_code, 0) << run_->err;
  const std::string script = file("share/bash-completion/completions/quibor-spa");
  ASSERT_TRUE(fs::exists(script));
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"s"}, "set-palette set-color sheet\n"},
      {{"export"}, "export export-all\n"},
      {{"--v"}, "--version\n"},
      {{"info", "a.spa", "--j"}, "--json\n"},
      {{"sheet", "a.spa", "--s"}, "--scale\n"},
      {{"import", "a.spa", "0", "b.png", "--o"}, "--original-palette\n"},
      {{"sheet", "a.spa", "--scale", ""}, "\n"},
      {{"recolor", "a.spa", "--m"}, "--map\n"},
      {{"recolor", "a.spa", "--hue", ""}, "\n"},
  };
  for (const auto& [words, expected] : cases) {
    SCOPED_TRACE(::testing::PrintToString(words));
    EXPECT_EQ(complete(script, words), expected);
  }
}

}  // namespace
}  // namespace quibor::testing
