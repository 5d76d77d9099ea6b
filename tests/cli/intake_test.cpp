// The arguments as the commands see them: response files and the wildcards a Windows shell
// leaves to the program.
#include "cli/intake.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive/failure.h"
#include "archive/file_io.h"
#include "support/temp_folder.h"

namespace quibor::cli {
namespace {

using Args = std::vector<std::string>;

void write_text(const std::string& path, const std::string& text) {
  write_whole_file(path, ByteView(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

TEST(ResponseFiles, EachLineIsOneArgument) {
  testing::TempFolder dir("quibor-intake");
  // The byte order mark is a separate literal because a hex escape takes in every hex digit after
  // it, and the "caf" that follows would be read as part of \xBF.
  const struct {
    const char* name;
    std::string text;
    Args lines;
  } cases[] = {
      {"LF line ends", "a.spa\nb c.spa\n", {"a.spa", "b c.spa"}},
      {"CRLF line ends and no last break", "a.spa\r\nb.spa", {"a.spa", "b.spa"}},
      {"empty lines skipped", "\n\na.spa\n\n", {"a.spa"}},
      {"byte order mark dropped",
       "\xEF\xBB\xBF"
       "caf\xC3\xA9.spa\n",
       {"caf\xC3\xA9.spa"}},
      {"@ inside is not read again", "@other.txt\n", {"@other.txt"}},
      {"empty file", "", {}},
  };
  for (const auto& c : cases) {
    write_text(dir / "list.txt", c.text);
    // Arguments on both sides of the @ word show that the lines take its place in order. The empty
    // file leaves just "export-all" and "-o".
    Args expected = {"export-all"};
    expected.insert(expected.end(), c.lines.begin(), c.lines.end());
    expected.push_back("-o");
    EXPECT_EQ(read_response_files({"export-all", "@" + (dir / "list.txt"), "-o"}), expected) << c.name;
  }
  EXPECT_EQ(read_response_files({"list", "@"}), (Args{"list", "@"})) << "a lone @ is an operand";
}

TEST(ResponseFiles, AMissingFileIsAFailureNamingIt) {
  testing::TempFolder dir("quibor-intake");
  const std::string missing = dir / "none.txt";
  try {
    // Reaching FAIL() means that nothing was thrown. The message must hold the full path.
    read_response_files({"list", "@" + missing});
    FAIL() << "no failure";
  } catch (const Failure& e) {
    EXPECT_NE(std::string(e.what()).find(missing), std::string::npos) << e.what();
  }
}

TEST(Wildcards, ExpandSortedAsAShellDoes) {
  testing::TempFolder dir("quibor-intake");
  make_folders(dir / "sub");
  make_folders(dir / "sub2");
  // The names are chosen for their byte order: "C" sorts before "a", and the two-byte omega comes
  // after the ASCII letters.
  for (const char* name :
       {"b.spa", "a.spa", "C.spa", "ab.narc", ".hidden.spa", "\xCE\xA9mega.spa", "sub/x.spa", "sub2/y.spa"})
    write_text(dir / name, "x");
  // Patterns and expected names are appended straight to d, so it has to end in a separator.
  const std::string d = dir / "";
  // A name with a leading dot is matched only when the pattern has the dot as well, so "*.spa"
  // leaves out ".hidden.spa". A pattern ending in a slash matches folders alone and keeps the
  // slash.
  const struct {
    std::string pattern;
    Args expanded;
  } cases[] = {
      {d + "*.spa", {d + "C.spa", d + "a.spa", d + "b.spa", d + "\xCE\xA9mega.spa"}},
      {d + "?.spa", {d + "C.spa", d + "a.spa", d + "b.spa"}},
      {d + "?mega.spa", {d + "\xCE\xA9mega.spa"}},  // one ? is one character, not one byte
      {d + ".*.spa", {d + ".hidden.spa"}},
      {d + "a*", {d + "a.spa", d + "ab.narc"}},
      {d + "sub*/*.spa", {d + "sub/x.spa", d + "sub2/y.spa"}},
      {d + "sub*/", {d + "sub/", d + "sub2/"}},
      {d + "*.png", {d + "*.png"}},      // nothing matches: the text as it is
      {d + "a.spa", {d + "a.spa"}},      // no wildcard
      {"--scale=*", {"--scale=*"}},      // options stay
      {d + "a.spa#*", {d + "a.spa#*"}},  // a member glob is the program's own
  };
  for (const auto& c : cases) EXPECT_EQ(expand_wildcards({c.pattern}), c.expanded) << c.pattern;
}

}  // namespace
}  // namespace quibor::cli
