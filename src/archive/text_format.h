#pragma once
// Numbers as every layer writes them in its texts: zero-padded digits, hexadecimal positions and
// colour words, and lists of palette slots.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quibor {

// A decimal number of digits only ("03" is 3), saturating at the largest 64-bit value so a huge
// number stays out of range. Nothing for an empty text or any other character ("-1", "0x3", " 3").
std::optional<std::uint64_t> parse_decimal(std::string_view text);

// `value` in `base` (10 or 16), upper-case digits, zero-padded to at least `width`: "0003".
std::string zero_padded(std::uint64_t value, std::size_t width, int base = 10);

// "0x" and at least `width` upper-case hexadecimal digits: hex_text(6720, 5) is "0x01A40".
std::string hex_text(std::uint64_t value, std::size_t width);

// "1 texture", "2 textures": `thing` in the singular, an "s" added for any other count.
std::string counted(std::uint64_t n, std::string_view thing);

// "3" for one slot, "1-3" for slots first to last.
std::string slot_range(std::size_t first, std::size_t last);

// Ascending slots, each run of consecutive slots as a range: "0-1, 4, 6-9".
std::string slot_list(const std::vector<std::size_t>& slots);

}  // namespace quibor
