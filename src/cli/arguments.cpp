/*
 * Checks operand texts: number_operand turns a text parse_decimal rejects into a UsageError, while
 * parse_color returns nothing and leaves the refusal to its caller.
 */
#include "cli/arguments.h"

#include <charconv>
#include <limits>
#include <system_error>

#include "codec/rgb555.h"
#include "editor/texts.h"

namespace quibor::cli {

namespace {

constexpr std::string_view NOT_A_NUMBER = "'{}' is not a {} (digits only, counted from 0)";

}  // namespace

std::optional<std::uint64_t> parse_decimal(std::string_view text) {
  const char* const end = text.data() + text.size();
  std::uint64_t value = 0;
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || stop != end) return std::nullopt;
  // from_chars consumes all the digits even on overflow, so 99999999999999999999 gets here, while
  // the same digits followed by a letter were refused above.
  if (error == std::errc::result_out_of_range) return std::numeric_limits<std::uint64_t>::max();
  return value;
}

std::uint64_t number_operand(const std::string& text, std::string_view what) {
  const auto value = parse_decimal(text);
  if (!value) throw UsageError(texts::fill(NOT_A_NUMBER, {text, what}));
  return *value;
}

std::optional<RgbTriple> parse_color(std::string_view text) {
  if (!text.empty() && text.front() == '#') text.remove_prefix(1);
  // "#f80" is "#ff8800", as in CSS.
  std::string digits(text);
  // The list copies its six characters before digits is assigned, so reading digits on the right
  // is sound.
  if (digits.size() == 3) digits = {digits[0], digits[0], digits[1], digits[1], digits[2], digits[2]};
  return parse_color_text(digits);
}

}  // namespace quibor::cli
