#include "cli/arguments.h"

#include <cstdio>
#include <limits>

namespace quibor::cli {

namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void take_output(Invocation& inv, std::string value) {
  if (inv.output) throw UsageError("-o is given twice");
  if (value.empty()) throw UsageError("-o needs a path");
  inv.output = std::move(value);
}

}  // namespace

std::optional<std::uint64_t> parse_decimal(std::string_view text) {
  if (text.empty()) return std::nullopt;
  constexpr std::uint64_t MAX = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    value = value > (MAX - digit) / 10 ? MAX : value * 10 + digit;
  }
  return value;
}

std::optional<ChosenColor> parse_color(std::string_view text) {
  if (!text.empty() && text.front() == '#') text.remove_prefix(1);
  if (text.size() != 6) return std::nullopt;
  int components[3] = {0, 0, 0};
  for (std::size_t i = 0; i < 6; ++i) {
    const int v = hex_value(text[i]);
    if (v < 0) return std::nullopt;
    components[i / 2] = components[i / 2] * 16 + v;
  }
  char name[8];
  std::snprintf(name, sizeof name, "#%02x%02x%02x", components[0], components[1], components[2]);
  return ChosenColor{components[0], components[1], components[2], name};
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
