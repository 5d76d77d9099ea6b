#pragma once
// Reading the words of a command line: operands, options, numbers and colours.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "editor/dialogs.h"

namespace quibor::cli {

// A command line that does not fit its command; what() says what is wrong.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A decimal number of digits only ("03" is 3), saturating at the largest 64-bit value so a huge
// number stays out of range. Nothing for an empty text or any other character ("-1", "0x3", " 3").
std::optional<std::uint64_t> parse_decimal(std::string_view text);

// An operand that must be such a number; `what` names it in the UsageError ("texture number").
std::uint64_t number_operand(const std::string& text, std::string_view what);

// "#RRGGBB" or "RRGGBB" (the "#" starts a shell comment when unquoted), hex digits of either
// case, as the colour chooser would give it: components 0..255 and the text "#rrggbb".
// Nothing for any other text.
std::optional<ChosenColor> parse_color(std::string_view text);

// Which options a command takes.
struct OptionRules {
  bool output = false;                          // -o PATH, --output PATH, --output=PATH
  bool original_palette = false;                // --original-palette
  bool json = false;                            // --json
  bool scale = false;                           // --scale N, --scale=N
  std::vector<std::string_view> flags = {};     // further options without a value ("--dither"), once each
  std::vector<std::string_view> values = {};    // options with one value ("--hue V" or "--hue=V"), once each
  std::vector<std::string_view> repeated = {};  // options with a value that may come again ("--map")
};

struct Invocation {
  std::vector<std::string> operands;
  std::optional<std::string> output;
  bool original_palette = false;
  bool json = false;
  std::optional<std::string> scale;
  bool help = false;                                        // -h or --help anywhere before "--"
  std::vector<std::string> flags;                           // the flags given
  std::vector<std::pair<std::string, std::string>> values;  // option and value, in order

  bool has(std::string_view flag) const;
  // The value of a once-only option; nothing when it is not given.
  std::optional<std::string> value(std::string_view option) const;
  // Every value of an option, in order.
  std::vector<std::string> all_values(std::string_view option) const;
};

// Sorts the words after the command into operands and options; "--" ends the options, and a
// lone "-" is an operand. Throws UsageError for an unknown or repeated option or a missing value.
Invocation split_arguments(const std::vector<std::string>& words, OptionRules rules);

}  // namespace quibor::cli
