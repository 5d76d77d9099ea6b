// What `cmake --install` puts beside quibor-spa: the manual page, which says what --help says,
// and the bash completion, which offers what --help lists.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "archive/file_io.h"
#include "cli/cli_support.h"
#include "cli/run_program.h"
#include "support/archive_builder.h"
#include "support/narc_builder.h"
#include "support/rom_builder.h"

namespace quibor::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// A line of text as man(7) markup writes it.
std::string roff(const std::string& line) {
  // A line that opens with a dot or an apostrophe would be read as a roff request and vanish from
  // the page, so the zero-width \& goes in front of it.
  std::string out = !line.empty() && (line[0] == '.' || line[0] == '\'') ? "\\&" : "";
  // Each hyphen becomes \- and each backslash becomes \e, so "--hue" turns into "\-\-hue". Other
  // characters pass through as they are.
  for (const char c : line) out += c == '-' ? "\\-" : c == '\\' ? "\\e" : std::string(1, c);
  return out;
}

// The commands --help lists, with their usage.
std::vector<std::pair<std::string, std::string>> listed_commands() {
  std::vector<std::pair<std::string, std::string>> commands;
  for (const auto& line : lines_of(spa({"--help"}).out)) {
    // A command is told by its indent: exactly two spaces, then something other than a space or a
    // hyphen. Option lines and more deeply indented text are passed over.
    if (line.size() > 2 && line.rfind("  ", 0) == 0 && line[2] != ' ' && line[2] != '-') {
      // The search starts at 2 to step over the indent. For "  list ARCHIVE" it finds 6, so the
      // name is the four characters from 2 and the usage starts at 7.
      const std::size_t space = line.find(' ', 2);
      commands.emplace_back(line.substr(2, space - 2), line.substr(space + 1));
    }
  }
  return commands;
}

// Runs the install once for the whole suite and shares its result through the static members, so
// the tests must only read the installed files. The exit code is kept rather than checked here,
// which is why each test asserts it before opening anything.
class Installed : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The folder has to exist before the run, since its path is the install prefix.
    dir_ = new TempDir;
    run_ = new ProgramRun(run_program(QUIBOR_CMAKE, {"--install", QUIBOR_BINARY_DIR, "--component", "cli",
                                                     "--prefix", dir_->path().string()}));
  }
  static void TearDownTestSuite() {
    delete run_;
    delete dir_;
  }
  // Usable only between SetUpTestSuite and TearDownTestSuite, while dir_ points to a folder.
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
  // Whole lines are kept, so a match must be a complete line of the page and not just part of one.
  // Their order is not checked.
  const std::set<std::string> page(page_lines.begin(), page_lines.end());
  EXPECT_THAT(page_text, ::testing::StartsWith(".TH QUIBOR\\-SPA 1"));

  const auto commands = listed_commands();
  // Without this floor, a change in the layout of --help could leave the list empty and the loop
  // would pass having compared nothing.
  ASSERT_GE(commands.size(), 10u);
  for (const auto& [name, usage] : commands) {
    SCOPED_TRACE(name);
    // The .B request is added after roff() has run, because its own dot must stay unescaped.
    EXPECT_TRUE(page.contains(".B " + roff(name + " " + usage)));
    const auto help = lines_of(spa({name, "--help"}).out);
    // The comparison starts at the third line of the help, so there has to be at least one line
    // beyond the first two.
    ASSERT_GT(help.size(), 2u);
    for (std::size_t i = 2; i < help.size(); ++i) {
      if (help[i].empty()) continue;
      // The program's own exit status closes every command's help and is said once in the manual.
      EXPECT_TRUE(page.contains(roff(help[i]))) << "missing from the manual: " << help[i];
    }
  }
}

TEST_F(Installed, TheManualHasTheSectionsOfAManualPageAndTheReadmesRecipes) {
  ASSERT_EQ(run_->exit_code, 0) << run_->err;
  const Bytes bytes = read_whole_file(file("share/man/man1/quibor-spa.1"));
  const std::string page(bytes.begin(), bytes.end());
  const auto lines = lines_of(page);
  // MatchesRegex has to match the entire line, hence the closing .* after the date. The date is
  // checked for its digits only, so the test holds whatever day the page carries.
  EXPECT_THAT(lines.front(),
              ::testing::MatchesRegex(R"(\.TH QUIBOR\\-SPA 1 "[0-9]{4}-[0-9]{2}-[0-9]{2}" .*)"));
  for (const char* part :
       {".SH EXIT STATUS\n", ".SH EXAMPLES\n", ".SH SEE ALSO\n", "progress bar", "\\-\\-output=FILE",
        // A line that ends mid-sentence is followed by a paragraph break.
        "quibor\\-spa info ARCHIVE INDEX\n.sp\n\\-\\-dither spreads"}) {
    EXPECT_THAT(page, HasSubstr(part));
  }
  const Bytes readme_bytes = read_whole_file(std::string(QUIBOR_SOURCE_DIR) + "/README.md");
  const std::string readme(readme_bytes.begin(), readme_bytes.end());
  std::size_t commands = 0;
  // If the heading is missing, find() returns end(), the loop does not run and the count of
  // commands after it fails the test. Otherwise the scan goes on to the end of the page.
  for (auto it = std::find(lines.begin(), lines.end(), ".SH EXAMPLES"); it != lines.end(); ++it) {
    if (!it->starts_with("quibor\\-spa ")) continue;
    ++commands;
    std::string typed;
    // Turns \- back into a plain hyphen so the text can be sought in the README: the two
    // characters count as one, and ++i steps over the second. "quibor\-spa info" becomes
    // "quibor-spa info".
    for (std::size_t i = 0; i < it->size(); ++i)
      typed += it->compare(i, 2, "\\-") == 0 ? (++i, '-') : (*it)[i];
    EXPECT_THAT(readme, HasSubstr(typed)) << "an example the README does not show";
  }
  EXPECT_GE(commands, 10u);
}

// What the completion offers for a command line whose last word is being typed.
// The words offered are joined by `separator`.
std::string complete(const std::string& script, const std::vector<std::string>& words,
                     const std::string& separator = " ") {
  // Sets by hand the variables bash fills in before it calls a completion function, then calls
  // _quibor_spa directly. Word 0 is the program itself. The script path and words are put in
  // single quotes, so they must not contain one.
  std::string line = "source '" + script + "'; COMP_WORDS=('" + std::string(QUIBOR_SPA_EXE) + "'";
  for (const auto& w : words) line += " '" + w + "'";
  // As the program takes index 0, the last word's index equals words.size(). IFS is changed only
  // after the function has run, and "${COMPREPLY[*]}" joins with its first character. echo ends
  // the line, so an empty offer reads "\n".
  line += "); COMP_CWORD=" + std::to_string(words.size()) + "; _quibor_spa; IFS='" + separator +
          "'; echo \"${COMPREPLY[*]}\"";
  return run_program("/bin/bash", {"--norc", "-c", line}).out;
}

TEST_F(Installed, BashCompletionOffersTheCommandsAndTheirOptions) {
  ASSERT_EQ(run_->exit_code, 0) << run_->err;
  const std::string script = file("share/bash-completion/completions/quibor-spa");
  ASSERT_TRUE(fs::exists(script));
  // The last word of each case is the one being typed, and an empty one means the cursor stands
  // after a space. Bash splits words at "=", so --format=p arrives as the three words "--format",
  // "=" and "p". The expected text fixes the order of the offers too.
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
      {{"palette", "a.spa", "0", "--format", ""}, "hex gpl pal act\n"},
      {{"palette", "a.spa", "0", "--format", "g"}, "gpl\n"},
      {{"palette", "a.spa", "0", "--format", "=", "p"}, "pal\n"},
      {{"palette", "a.spa", "0", "--format", "="}, "hex gpl pal act\n"},
      {{"list", "a.spa", "--"}, "--json --help\n"},
  };
  for (const auto& [words, expected] : cases) {
    SCOPED_TRACE(::testing::PrintToString(words));
    EXPECT_EQ(complete(script, words), expected);
  }
}

// The names of each option that COMMAND --help lists: {"-o", "--output"}, {"--dither"}.
std::vector<std::vector<std::string>> helped_options(const std::string& command) {
  std::vector<std::vector<std::string>> options;
  // Set from the "Options:" heading until the next empty line, so hyphens elsewhere in the help
  // are not taken for options.
  bool in_list = false;
  for (const auto& line : lines_of(spa({command, "--help"}).out)) {
    if (line == "Options:") {
      in_list = true;
    } else if (in_list && line.empty()) {
      break;
    } else if (in_list) {
      std::vector<std::string> names;
      std::istringstream words(line);
      // Reading stops at the first word without a leading hyphen, which is the option's value or
      // its description. "-o, --output FILE" gives {"-o", "--output"}, with the comma cut off.
      for (std::string word; words >> word && word.starts_with("-");) {
        if (word.ends_with(",")) word.pop_back();
        names.push_back(word);
      }
      options.push_back(names);
    }
  }
  return options;
}

TEST_F(Installed, BashCompletionOffersOneNameOfEachOptionHelpLists) {
  ASSERT_EQ(run_->exit_code, 0) << run_->err;
  const std::string script = file("share/bash-completion/completions/quibor-spa");
  for (const auto& [command, usage] : listed_commands()) {
    SCOPED_TRACE(command);
    std::istringstream offered_words(complete(script, {command, "a.spa", "-"}));
    std::set<std::string> offered;
    for (std::string word; offered_words >> word;) offered.insert(word);
    const auto options = helped_options(command);
    ASSERT_FALSE(options.empty());
    // Exactly one name of each option may be offered: for {"-o", "--output"}, both or neither
    // fails. Comparing the sum with the size of the offered set then shows that nothing is offered
    // which the help does not list.
    std::size_t matched = 0;
    for (const auto& names : options) {
      const auto hits =
          std::count_if(names.begin(), names.end(), [&](const auto& n) { return offered.contains(n); });
      EXPECT_EQ(hits, 1) << ::testing::PrintToString(names);
      matched += static_cast<std::size_t>(hits);
    }
    EXPECT_EQ(matched, offered.size()) << ::testing::PrintToString(offered);
  }
}

TEST_F(Installed, BashCompletionOffersTextureAndSlotNumbersOfTheArchiveNamed) {
  ASSERT_EQ(run_->exit_code, 0) << run_->err;
  const std::string script = file("share/bash-completion/completions/quibor-spa");
  TempDir dir;
  // Texture 0 is PLTT4 (4 slots), texture 1 PLTT16 (16 slots).
  const std::string fx = dir / "fx.spa";
  // The sizes follow from the formats: 64 pixels at 2 bits take 16 bytes and at 4 bits 32, while
  // palettes of 4 and 16 two-byte colours take 8 and 32.
  write_file(fx, ArchiveBuilder()
                     .block(make_tex_param(TextureFormat::pltt4, 8, 8), repeat(16, 0), repeat(8, 0))
                     .block(make_tex_param(TextureFormat::pltt16, 8, 8), repeat(32, 0), repeat(32, 0))
                     .build());
  // Options may stand before the archive, so their values ("gpl", "out.spa") must not be taken for
  // it. Typing "1" for a slot of texture 1 leaves 1 and 10 to 15 of its 16 slots.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"export", fx, ""}, "0|1"},
      {{"palette", "--format", "gpl", fx, ""}, "0|1"},
      {{"set-color", fx, "0", ""}, "0|1|2|3"},
      {{"set-color", "-o", "out.spa", fx, "1", "1"}, "1|10|11|12|13|14|15"},
      {{"copy-palette", fx, "0", "1"}, "1"},
      {{"set-color", fx, "0", "0", ""}, ""},  // a colour: nothing to offer
      {{"export", dir / "none.spa", ""}, ""},
  };
  for (const auto& [words, expected] : cases) {
    SCOPED_TRACE(::testing::PrintToString(words));
    EXPECT_EQ(complete(script, words, "|"), expected + "\n");
  }
}

TEST_F(Installed, BashCompletionOffersTheParticleArchivesOfANarcOrRomAfterItsHash) {
  ASSERT_EQ(run_->exit_code, 0) << run_->err;
  const std::string script = file("share/bash-completion/completions/quibor-spa");
  TempDir dir;
  const Bytes particles = as_particle_archive(ArchiveBuilder().build());
  // Members 0, 2 and 11 are particle archives; 1 is not.
  NarcBuilder narc;
  narc.member(particles).member(repeat(7, 0x44)).member(particles);
  // Eight fillers take indexes 3 to 10, which puts the last archive at 11. With a two-digit index,
  // "#1" has something to complete to, and the offers show number order, 2 before 11.
  for (int i = 3; i < 11; ++i) narc.member(repeat(3, 0x44));
  const Bytes narc_bytes = narc.member(particles).build();
  write_file(dir / "fx.narc", narc_bytes);
  write_file(dir / "game.nds", RomBuilder()
                                   .file("a/0/2/9", narc_bytes)
                                   .file("data/fire #2.spa", particles)
                                   .file("msg/notes.txt", repeat(20, 'x'))
                                   .build());
  const std::string fx = dir / "fx.narc", game = dir / "game.nds";
  // Each offer repeats the whole word, path and hash included. The offers are joined with "|"
  // because a name such as "fire #2.spa" holds a space, and also a hash of its own.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"list", fx + "#"}, fx + "#0|" + fx + "#2|" + fx + "#11"},
      {{"info", fx + "#1"}, fx + "#11"},
      {{"info", dir / "none.narc#"}, ""},
      // A ROM image's paths one folder at a time, then the members of the NARC at the end.
      {{"list", game + "#"}, game + "#a/|" + game + "#data/"},
      {{"list", game + "#a/0/"}, game + "#a/0/2/"},
      {{"list", game + "#a/0/2/9"}, game + "#a/0/2/9#0|" + game + "#a/0/2/9#2|" + game + "#a/0/2/9#11"},
      {{"sheet", game + "#a/0/2/9#1"}, game + "#a/0/2/9#11"},
      {{"diff", game + "#d"}, game + "#data/"},
      {{"diff", game + "#data/"}, game + "#data/fire #2.spa"},
      {{"list", game + "#msg"}, ""},
      // An option that takes an archive offers them too.
      {{"copy-palette", "x.spa", "0", "0", "--from-archive", fx + "#1"}, fx + "#11"},
  };
  for (const auto& [words, expected] : cases) {
    SCOPED_TRACE(::testing::PrintToString(words));
    std::string offered = complete(script, words, "|");
    EXPECT_EQ(offered, expected + "\n");
  }
}

}  // namespace
}  // namespace quibor::testing
