#include "cli/arguments.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <limits>
#include <system_error>

#include "editor/texts.h"

namespace quibor::cli {

namespace {

constexpr std::string_view NOT_A_NUMBER = "'{}' is not a {} (digits only, counted from 0)";

void take_output(Invocation& inv, std::string value) {
  if (inv.output) throw UsageError("-o is given twice");
  if (value.empty()) throw UsageError("-o needs a path");
  inv.output = std::move(value);
}

bool listed(const std::vector<std::string_view>& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// "--name=value" split in two; the whole word and no value otherwise.
std::pair<std::string, std::optional<std::string>> split_inline(const std::string& word) {
  const auto eq = word.find('=');
  if (word.rfind("--", 0) != 0 || eq == std::string::npos) return {word, std::nullopt};
  return {word.substr(0, eq), word.substr(eq + 1)};
}

}  // namespace

bool Invocation::has(std::string_view flag) const {
  return std::find(flags.begin(), flags.end(), flag) != flags.end();
}

std::optional<std::string> Invocation::value(std::string_view option) const {
  for (const auto& [name, v] : values) {
    if (name == option) return v;
  }
  return std::nullopt;
}

std::vector<std::string> Invocation::all_values(std::string_view option) const {
  std::vector<std::string> out;
  for (const auto& [name, v] : values) {
    if (name == option) out.push_back(v);
  }
  return out;
}

std::optional<std::uint64_t> parse_decimal(std::string_view text) {
  const char* const end = text.data() + text.size();
  std::uint64_t value = 0;
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || stop != end) return std::nullopt;
  if (error == std::errc::result_out_of_range) return std::numeric_limits<std::uint64_t>::max();
  return value;
}

std::uint64_t number_operand(const std::string& text, std::string_view what) {
  const auto value = parse_decimal(text);
  if (!value) throw UsageError(texts::fill(NOT_A_NUMBER, {text, what}));
  return *value;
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
    } else if (listed(rules.flags, word)) {
      if (inv.has(word)) throw UsageError(word + " is given twice");
      inv.flags.push_back(word);
    } else if (auto [name, inline_value] = split_inline(word);
               listed(rules.values, name) || listed(rules.repeated, name)) {
      if (!inline_value && i + 1 == words.size()) throw UsageError(name + " needs a value");
      if (listed(rules.values, name) && inv.value(name)) throw UsageError(name + " is given twice");
      inv.values.emplace_back(name, inline_value ? *inline_value : words[++i]);
    } else {
      throw UsageError("unknown option '" + word + "'");
    }
  }
  return inv;
}

}  // namespace quibor::cli
