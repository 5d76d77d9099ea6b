// A command line sorted by a command's option table: what is taken, and what is a usage error.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive/precondition.h"
#include "cli/arguments.h"
#include "cli/options.h"

namespace quibor::cli {
namespace {

// Feeds word lists to parse_options with one small option table and checks either the sorted
// result or the usage error. The table has one row for each shape of option the cases need: a
// required path, a bare flag, an optional number and a repeatable text. parsed() turns both
// outcomes into one string, so the cases can be a plain list of words and expected text. The
// remaining tests look at the help flag, at lookups outside the table and at the usage text built
// from the same rows.
constexpr OptionRule TABLE[] = {
    {opt::OUTPUT, ValueKind::path, "OUT.spa", Presence::required, "the archive to write"},
    {opt::DITHER, ValueKind::none, {}, Presence::optional, "dither"},
    {opt::SCALE, ValueKind::number, "N", Presence::optional, "scale"},
    {opt::MAP, ValueKind::text, "A=B", Presence::repeated, "map"},
};

// What a parse gave, as one text: operands, then each option's values, or the usage error.
std::string parsed(const std::vector<std::string>& words) {
  try {
    const Invocation inv = parse_options(words, TABLE);
    // Comes second, so a fault that parse_options throws for is reported before a missing -o.
    check_required(inv, TABLE);
    std::string out;
    for (const auto& operand : inv.operands) out += "[" + operand + "]";
    out += " o=" + inv.output();
    if (inv.has(opt::DITHER)) out += " dither";
    // The value is still text: --scale=3 comes back as "3" and is appended without conversion.
    if (const auto scale = inv.value(opt::SCALE)) out += " scale=" + *scale;
    for (const auto& map : inv.all_values(opt::MAP)) out += " map=" + map;
    return out;
  } catch (const UsageError& e) {
    return std::string("usage error: ") + e.what();
  }
}

TEST(OptionTable, SortsWordsIntoOperandsAndOptions) {
  // A long option splits at its first = only, so --map=#3=#4 has the value #3=#4. A short one
  // takes the rest of its word, so -ob means b. Errors name the option by its short form unless
  // the value was missing from a bare --output.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"a", "-o", "b"}, "[a] o=b"},
      {{"--output=b", "a"}, "[a] o=b"},
      {{"a", "--output", "b", "--dither", "--scale=3"}, "[a] o=b dither scale=3"},
      {{"-", "-o", "-"}, "[-] o=-"},
      {{"-o", "b", "--", "--dither", "-o"}, "[--dither][-o] o=b"},
      {{"-o", "b", "--map", "#1=#2", "--map=#3=#4"}, " o=b map=#1=#2 map=#3=#4"},
      {{"a"}, "usage error: -o is required"},
      {{"a", "-o"}, "usage error: -o needs a path"},
      {{"a", "--output"}, "usage error: --output needs a path"},
      {{"a", "--output="}, "usage error: -o needs a path"},
      {{"a", "-o", "b", "--output", "c"}, "usage error: -o is given twice"},
      {{"-o", "b", "--dither", "--dither"}, "usage error: --dither is given twice"},
      {{"-o", "b", "--scale"}, "usage error: --scale needs a number"},
      {{"-o", "b", "--map"}, "usage error: --map needs a value"},
      {{"-ob", "a"}, "[a] o=b"},
      {{"-o-", "-o=x"}, "usage error: -o is given twice"},
      {{"-o", "b", "--dithr"}, "usage error: unknown option '--dithr'; did you mean '--dither'?"},
      {{"-o", "b", "--sclae=2"}, "usage error: unknown option '--sclae=2'; did you mean '--scale'?"},
      {{"-o", "b", "--dx"}, "usage error: unknown option '--dx'"},
      {{"-o", "b", "-d"}, "usage error: unknown option '-d'"},
      {{"-o", "b", "--dither=yes"}, "usage error: unknown option '--dither=yes'"},
      {{"-o", "b", "--json"}, "usage error: unknown option '--json'"},
  };
  for (const auto& [words, expected] : cases) {
    EXPECT_EQ(parsed(words), expected) << ::testing::PrintToString(words);
  }
}

TEST(OptionTable, HelpIsTakenAnywhereBeforeTheEndOfOptions) {
  EXPECT_TRUE(parse_options({"a", "--help"}, TABLE).help);
  EXPECT_TRUE(parse_options({"-h", "a"}, TABLE).help);
  // After -- the word -h is an operand.
  EXPECT_FALSE(parse_options({"--", "-h"}, TABLE).help);
}

TEST(OptionTable, AskingForAnOptionTheTableLacksIsABug) {
  const Invocation inv = parse_options({"-o", "b"}, TABLE);
  // PreconditionError, not UsageError: the fault lies in the asking code, whatever words were
  // typed.
  EXPECT_THROW((void)inv.has(opt::JSON), PreconditionError);
  EXPECT_THROW((void)inv.value(opt::FORMAT), PreconditionError);
}

TEST(OptionTable, UsageLineAndOptionListComeFromTheTable) {
  EXPECT_EQ(options_usage(TABLE), " -o OUT.spa [--dither] [--scale N] [--map A=B]...");
  const std::vector<std::string> lines = option_lines(TABLE);
  // Four table rows and the help line, which the table does not hold.
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "  -o, --output OUT.spa   the archive to write");
  EXPECT_EQ(lines[1], "  --dither               dither");
  EXPECT_EQ(lines[4], "  -h, --help             this help");
}

}  // namespace
}  // namespace quibor::cli
