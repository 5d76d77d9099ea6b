/*
 * Turns the words after a command into an Invocation by looking each one up in that command's
 * OptionRule table, and prints the same table as usage text and option list. parse_options does
 * not notice a required option left out; check_required does that in a separate call, so a command
 * line with just --help still parses. A mistake in what was typed throws UsageError, while asking
 * an Invocation for an option its table lacks throws PreconditionError. An Invocation keeps a span
 * of the table, not a copy, so the table must outlive it.
 */
#include "cli/options.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "archive/precondition.h"
#include "cli/arguments.h"
#include "cli/suggest.h"

namespace quibor::cli {

namespace {

constexpr std::string_view HELP_LINE = "this help";

// Names must match in full: "--out" does not find "--output". The test for an empty short name
// keeps an empty `name` from matching the first option that has none. The result points into
// `table`.
const OptionRule* find_option(std::span<const OptionRule> table, std::string_view name) {
  for (const OptionRule& rule : table) {
    if (name == rule.id.long_name || (!rule.id.short_name.empty() && name == rule.id.short_name)) {
      return &rule;
    }
  }
  return nullptr;
}

// "--name=value" split in two, and "-oVALUE" as getopt reads it for a short option that takes a
// value; the whole word and no value otherwise.
std::pair<std::string, std::optional<std::string>> split_inline(const std::string& word,
                                                                std::span<const OptionRule> table) {
  if (word.rfind("--", 0) != 0) {
    // "-oa.spa" gives "-o" and "a.spa", and "-o=a.spa" gives the value "=a.spa". Short flags are
    // not bundled: a flag takes no value, so the word stays whole and is then unknown.
    const OptionRule* rule = word.size() > 2 ? find_option(table, word.substr(0, 2)) : nullptr;
    if (rule && rule->kind != ValueKind::none) return {word.substr(0, 2), word.substr(2)};
    return {word, std::nullopt};
  }
  // The first "=" splits, so "--map=#112233=#445566" keeps "#112233=#445566" as its value.
  // "--name=" has an empty value, which is not the same as none.
  const auto eq = word.find('=');
  if (eq == std::string::npos) return {word, std::nullopt};
  return {word.substr(0, eq), word.substr(eq + 1)};
}

// "unknown option '--dithr'; did you mean '--dither'?"
std::string unknown_option(const std::string& word, const std::string& name,
                           std::span<const OptionRule> table) {
  std::vector<std::string_view> names = {"--help", "--quiet", "--verbose"};
  for (const OptionRule& rule : table) names.push_back(rule.id.long_name);
  // For "--dithr=1" the part before "=" is compared, so the value does not count as a misspelling.
  const std::string typed = name.rfind("--", 0) == 0 ? name : word;
  return "unknown option '" + word + "'" + did_you_mean(nearest_within_two(typed, names));
}

std::string needs_value(std::string_view name, ValueKind kind) {
  const std::string_view what = kind == ValueKind::path || kind == ValueKind::folder ? "a path"
                                : kind == ValueKind::number                          ? "a number"
                                                                                     : "a value";
  return std::string(name) + " needs " + std::string(what);
}

bool is_path(ValueKind kind) {
  return kind == ValueKind::path || kind == ValueKind::folder;
}

// "-o, --output OUT.spa", "--dither".
std::string option_names(const OptionRule& rule) {
  std::string names = rule.id.short_name.empty() ? std::string() : std::string(rule.id.short_name) + ", ";
  names += rule.id.long_name;
  if (rule.kind != ValueKind::none) names += " " + std::string(rule.value_name);
  return names;
}

}  // namespace

// Compares both names of the option. A default-constructed Invocation has an empty table, so
// asking it for any option throws.
void Invocation::check_listed(const OptionId& option) const {
  for (const OptionRule& rule : table_) {
    if (rule.id == option) return;
  }
  throw PreconditionError("the command's option table has no " + std::string(option.long_name));
}

// Entries are kept under the long name, so "-o" and "--output" count as the same option.
bool Invocation::has(const OptionId& option) const {
  check_listed(option);
  return std::any_of(given_.begin(), given_.end(),
                     [&](const auto& given) { return given.first == option.long_name; });
}

std::optional<std::string> Invocation::value(const OptionId& option) const {
  check_listed(option);
  // For a flag that was given this returns an empty string, not nothing.
  for (const auto& [name, v] : given_) {
    if (name == option.long_name) return v;
  }
  return std::nullopt;
}

std::vector<std::string> Invocation::all_values(const OptionId& option) const {
  check_listed(option);
  std::vector<std::string> out;
  for (const auto& [name, v] : given_) {
    if (name == option.long_name) out.push_back(v);
  }
  return out;
}

// The reference points into given_, so a later add() may invalidate it. A missing -o is a
// PreconditionError here, so check_required has to come first to give the user a UsageError.
const std::string& Invocation::output() const {
  check_listed(opt::OUTPUT);
  for (const auto& [name, v] : given_) {
    if (name == opt::OUTPUT.long_name) return v;
  }
  throw PreconditionError("-o was not given");
}

Invocation parse_options(const std::vector<std::string>& words, std::span<const OptionRule> table) {
  Invocation inv(table);
  bool options_ended = false;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    // An empty word and a lone "-" are shorter than two characters and so become operands.
    if (options_ended || word.size() < 2 || word[0] != '-') {
      inv.operands.push_back(word);
      continue;
    }
    if (word == "--") {
      options_ended = true;
      continue;
    }
    // These common options are matched before the table, so a rule with one of their names would
    // not be reached. They may be repeated, and parsing goes on after --help, so a bad word behind
    // it still throws.
    if (word == "-h" || word == "--help") {
      inv.help = true;
      continue;
    }
    // The second character tells "-q" and the third "--quiet". For "-v", word[2] is the string's
    // terminating null, which may be read.
    if (word == "-q" || word == "--quiet" || word == "-v" || word == "--verbose") {
      (word[1] == 'q' || word[2] == 'q' ? inv.quiet : inv.verbose) = true;
      continue;
    }
    const auto [name, inline_value] = split_inline(word, table);
    const OptionRule* rule = find_option(table, name);
    // A flag written with "=" is no option of the table.
    if (!rule || (rule->kind == ValueKind::none && inline_value)) {
      throw UsageError(unknown_option(word, name, table));
    }
    const bool value_missing = rule->kind != ValueKind::none && !inline_value && i + 1 == words.size();
    if (value_missing) throw UsageError(needs_value(word, rule->kind));
    // Also catches two spellings of one option, as in "-o a.spa --output b.spa".
    if (rule->presence != Presence::repeated && inv.has(rule->id)) {
      throw UsageError(std::string(rule->id.shown()) + " is given twice");
    }
    if (rule->kind == ValueKind::none) {
      inv.add(rule->id, "");
      continue;
    }
    // The next word is taken whatever it looks like, so "--hue -30" gives "-30". Advancing `i`
    // keeps it from being read again as an operand or option; value_missing has already ruled out
    // running past the end.
    std::string value = inline_value ? *inline_value : words[++i];
    // Other kinds let an empty value through here; real_option refuses it later for a number.
    if (value.empty() && is_path(rule->kind)) throw UsageError(needs_value(rule->id.shown(), rule->kind));
    inv.add(rule->id, std::move(value));
  }
  return inv;
}

double real_option(const Invocation& inv, const OptionId& option, double fallback, bool factor) {
  const auto text = inv.value(option);
  if (!text) return fallback;
  double v = 0;
  const auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), v);
  // The whole text must be used up, so "1.5x" is refused, and so is "+5", since from_chars takes
  // no plus sign. It does read "inf" and "nan", which isfinite rules out.
  if (ec != std::errc() || end != text->data() + text->size() || !std::isfinite(v)) {
    throw UsageError("'" + *text + "' is not a number for " + std::string(option.long_name));
  }
  if (factor && v < 0)
    throw UsageError(std::string(option.long_name) + " takes a factor of 0 or more, not '" + *text + "'");
  return v;
}

// Reports the first missing option in table order, not in the order typed.
void check_required(const Invocation& inv, std::span<const OptionRule> table) {
  for (const OptionRule& rule : table) {
    if (rule.presence == Presence::required && !inv.has(rule.id)) {
      throw UsageError(std::string(rule.id.shown()) + " is required");
    }
  }
}

std::string options_usage(std::span<const OptionRule> table) {
  std::string usage;
  for (const OptionRule& rule : table) {
    std::string words(rule.id.shown());
    if (rule.kind != ValueKind::none) words += " " + std::string(rule.value_name);
    usage += " ";
    usage += rule.presence == Presence::required ? words : "[" + words + "]";
    if (rule.presence == Presence::repeated) usage += "...";
  }
  return usage;
}

std::vector<std::string> option_lines(std::span<const OptionRule> table) {
  std::vector<std::pair<std::string, std::string_view>> rows;
  for (const OptionRule& rule : table) rows.emplace_back(option_names(rule), rule.help);
  rows.emplace_back("-h, --help", HELP_LINE);
  // The width is known once all rows are collected, hence the two passes. The longest names get
  // three spaces: beside "-o, --output OUT.spa" (20 characters), "-h, --help" (10) gets 20 - 10 +
  // 3 = 13.
  std::size_t width = 0;
  for (const auto& row : rows) width = std::max(width, row.first.size());
  std::vector<std::string> lines;
  for (const auto& [names, help] : rows) {
    lines.push_back("  " + names + std::string(width - names.size() + 3, ' ') + std::string(help));
  }
  return lines;
}

}  // namespace quibor::cli
