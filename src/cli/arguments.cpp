#include "cli/arguments.h"

#include <cctype>
#include <charconv>
#include <limits>
#include <system_error>

namespace quibor::cli {

namespace {

void take_output(Invocation& inv, std::string value) {
  if (inv.output) throw UsageError("-o is given twice");
  if (value.empty()) throw UsageError("-o needs a path");
  inv.output = std::move(value);
}

}  // namespace

std::optional<std::uint64_t> parse_decimal(std::string_view text) {
  const char* const end = text.data() + text.size();
  std::uint64_t value = 0;
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || stop != end) return std::nullopt;
  if (error == std::errc::result_out_of_range) return std::numeric_limits<std::uint64_t>::max();
  return value;
}

std::optional<ChosenColor> parse_color(std::string_view text) {
  if (!text.empty() && text.front() == '#') text.remove_prefix(1);
  const char* const end = text.data() + text.size();
  std::uint32_t rgb = 0;
  // Six digits fit the value, so from_chars never overflows here.
  if (text.size() != 6 || std::from_chars(text.data(), end, rgb, 16).ptr != end) return std::nullopt;
  const int r = static_cast<int>(rgb >> 16);
  const int g = static_cast<int>((rgb >> 8) & 0xFF);
  const int b = static_cast<int>(rgb & 0xFF);
  std::string name = "#";
  for (char c : text) name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ChosenColor{r, g, b, name};
}

Invocation split_arguments(const std::vector<std::string>& words, OptionRules rules) {
  Invocation inv;
  bool options_ended = false;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    if (options_ended || word.size() < 2 || word[0] != '-') {
      inv.operands.push_back(word);
    } else if (word == "--") {
      options_ended = true;
    } else if (word == "-h" || word == "--help") {
      inv.help = true;
    } else if (rules.output && (word == "-o" || word == "--output")) {
      if (i + 1 == words.size()) throw UsageError(word + " needs a path");
      take_output(inv, words[++i]);
    } else if (rules.output && word.rfind("--output=", 0) == 0) {
      take_output(inv, word.substr(9));
    } else if (rules.json && word == "--json") {
      if (inv.json) throw UsageError("--json is given twice");
      inv.json = true;
    } else if (rules.scale && (word == "--scale" || word.rfind("--scale=", 0) == 0)) {
      if (inv.scale) throw UsageError("--scale is given twice");
      if (word == "--scale" && i + 1 == words.size()) throw UsageError("--scale needs a number");
      inv.scale = word == "--scale" ? words[++i] : word.substr(8);
    } else if (rules.original_palette && word == "--original-palette") {
      if (inv.original_palette) throw UsageError("--original-palette is given twice");
      inv.original_palette = true;
    } else {
      throw UsageError("unknown option '" + word + "'");
    }
  }
  return inv;
}

}  // namespace quibor::cli
