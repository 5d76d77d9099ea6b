#pragma once
// Reading the operands of a command line: numbers and colours.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "archive/text_format.h"
#include "codec/image.h"

namespace quibor::cli {

// A command line that does not fit its command; what() says what is wrong.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// An operand that must be such a number; `what` names it in the UsageError ("texture number").
std::uint64_t number_operand(const std::string& text, std::string_view what);

// "#RRGGBB" or "RRGGBB" (the "#" starts a shell comment when unquoted), or "#RGB" for
// "#RRGGBB", hex digits of either case: the colour's components 0..255.
// Nothing for any other text.
std::optional<RgbTriple> parse_color(std::string_view text);

}  // namespace quibor::cli
