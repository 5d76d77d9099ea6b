#pragma once
// Reading the operands of a command line: numbers and colours.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "codec/image.h"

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

// "#RRGGBB" or "RRGGBB" (the "#" starts a shell comment when unquoted), or "#RGB" for
// "#RRGGBB", hex digits of either case: the colour's components 0..255.
// Nothing for any other text.
std::optional<RgbTriple> parse_color(std::string_view text);

}  // namespace quibor::cli
