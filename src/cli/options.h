#pragma once
// The options of a command, from one table: it drives the parsing of a command line, the usage
// line and option list of --help, the manual page and the bash completion.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quibor::cli {

// The name of an option as the code asks for it. The constants below are the only ones, so a
// misspelt name does not compile, and a command asking for an option its table lacks is a bug.
struct OptionId {
  std::string_view long_name;   // "--output"
  std::string_view short_name;  // "-o", or empty
  // How messages and the usage line name it: the short name where there is one.
  constexpr std::string_view shown() const { return short_name.empty() ? long_name : short_name; }
  friend constexpr bool operator==(const OptionId&, const OptionId&) = default;
};

namespace opt {
inline constexpr OptionId OUTPUT{"--output", "-o"};
inline constexpr OptionId FORMAT{"--format", {}};
inline constexpr OptionId FROM_ARCHIVE{"--from-archive", {}};
inline constexpr OptionId TEXTURES{"--textures", {}};
inline constexpr OptionId HUE{"--hue", {}};
inline constexpr OptionId SATURATION{"--saturation", {}};
inline constexpr OptionId LIGHTNESS{"--lightness", {}};
inline constexpr OptionId MAP{"--map", {}};
inline constexpr OptionId ORIGINAL_PALETTE{"--original-palette", {}};
inline constexpr OptionId DITHER{"--dither", {}};
inline constexpr OptionId JSON{"--json", {}};
inline constexpr OptionId INDEXED{"--indexed", {}};
inline constexpr OptionId SCALE{"--scale", {}};
inline constexpr OptionId BACKGROUND{"--background", {}};
inline constexpr OptionId FORCE{"--force", {}};
inline constexpr OptionId MIN_PSNR{"--min-psnr", {}};
inline constexpr OptionId RGBA{"--rgba", {}};
}  // namespace opt

// What an option's value is: it says how a missing value is named and what completion offers.
enum class ValueKind {
  none,    // a flag without a value
  path,    // a file (or, for some commands, a folder): completed with file names
  folder,  // completed with folder names
  number,  // a whole number
  choice,  // one of the words of `value_name`, separated by "|"
  text,    // anything else: a real number, a list, a mapping
};

enum class Presence { optional, required, repeated };

struct OptionRule {
  OptionId id;
  ValueKind kind = ValueKind::none;
  std::string_view value_name = {};  // the value in the usage line: "OUT.spa", "hex|gpl|pal|act"
  Presence presence = Presence::optional;
  std::string_view help = {};  // one line for the option list
};

// The options a command line gave, checked against its table.
class Invocation {
 public:
  Invocation() = default;
  explicit Invocation(std::span<const OptionRule> table) : table_(table) {}

  std::vector<std::string> operands;
  bool help = false;     // -h or --help anywhere before "--"
  bool quiet = false;    // -q or --quiet: only warnings, errors and a batch's summary
  bool verbose = false;  // -v or --verbose: a batch lists every texture

  // Whether a flag, or any value of an option, was given.
  bool has(const OptionId& option) const;
  // The value of an option; nothing when it is not given (the first, for a repeated one).
  std::optional<std::string> value(const OptionId& option) const;
  // Every value of an option, in order.
  std::vector<std::string> all_values(const OptionId& option) const;
  // The value of -o, which the command's table requires. Throws PreconditionError when it lacks it.
  const std::string& output() const;

  void add(const OptionId& option, std::string value) {
    given_.emplace_back(option.long_name, std::move(value));
  }

 private:
  // Throws PreconditionError when the command's table has no such option.
  void check_listed(const OptionId& option) const;

  std::span<const OptionRule> table_;
  std::vector<std::pair<std::string_view, std::string>> given_;  // long name, value ("" for a flag)
};

// Sorts the words after the command into operands and the options of `table`; "--" ends the
// options, and a lone "-" is an operand. Values come as "--name VALUE", "--name=VALUE" and, for
// a short name, "-o VALUE". Throws UsageError for an unknown or repeated option or a missing value.
Invocation parse_options(const std::vector<std::string>& words, std::span<const OptionRule> table);

// The real number an option gives, `fallback` when it is not given; with `factor`, 0 or more.
// Throws UsageError for any other text.
double real_option(const Invocation& inv, const OptionId& option, double fallback, bool factor);

// Throws UsageError ("-o is required") for the first required option of `table` not given.
void check_required(const Invocation& inv, std::span<const OptionRule> table);

// The options' part of a usage line: " -o OUT.spa [--original-palette] [--map A=B]...".
std::string options_usage(std::span<const OptionRule> table);

// The option list of a command's help, "-h, --help" last, one option per line, aligned:
// "  -o, --output OUT.spa   the archive to write ...".
std::vector<std::string> option_lines(std::span<const OptionRule> table);

}  // namespace quibor::cli
