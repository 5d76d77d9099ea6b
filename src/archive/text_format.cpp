/*
 * Turns numbers into the digits, ranges and counts that texts show, and reads decimal digits back.
 * hex_text puts its prefix before zero_padded's digits, and slot_list forms each piece with
 * slot_range. The functions share no state.
 */
#include "archive/text_format.h"

#include <cctype>
#include <charconv>
#include <limits>
#include <system_error>

namespace quibor {

std::optional<std::uint64_t> parse_decimal(std::string_view text) {
  const char* const end = text.data() + text.size();
  std::uint64_t value = 0;
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  // An empty text also stops at its end, so without its own test it would read as 0.
  if (text.empty() || stop != end) return std::nullopt;
  if (error == std::errc::result_out_of_range) return std::numeric_limits<std::uint64_t>::max();
  return value;
}

std::string zero_padded(std::uint64_t value, std::size_t width, int base) {
  // A 64-bit value takes at most 20 decimal or 16 hexadecimal digits; base 2 could need 64 and
  // would not fit.
  char buffer[24];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, base).ptr;
  std::string out(buffer, end);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (out.size() < width) out.insert(0, width - out.size(), '0');
  return out;
}

std::string hex_text(std::uint64_t value, std::size_t width) {
  return "0x" + zero_padded(value, width, 16);
}

std::string slot_range(std::size_t first, std::size_t last) {
  return first == last ? std::to_string(first) : std::to_string(first) + "-" + std::to_string(last);
}

std::string slot_list(const std::vector<std::size_t>& slots) {
  std::string out;
  for (std::size_t i = 0; i < slots.size();) {
    std::size_t j = i;
    while (j + 1 < slots.size() && slots[j + 1] == slots[j] + 1) ++j;
    // Slots 0, 1, 4 give "0-1" and then, from i = 2, ", 4".
    out += (out.empty() ? "" : ", ") + slot_range(slots[i], slots[j]);
    i = j + 1;
  }
  return out;
}

std::string counted(std::uint64_t n, std::string_view thing) {
  return std::to_string(n) + " " + std::string(thing) + (n == 1 ? "" : "s");
}

}  // namespace quibor
