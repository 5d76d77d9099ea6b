#pragma once
// Byte buffers and checked positions. Every position or length that comes from an archive
// header goes through these helpers, so no sum can wrap and no read leaves the buffer.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <string_view>
#include <vector>

namespace quibor {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

// a + b, saturating at the largest 64-bit value instead of wrapping.
constexpr std::uint64_t pos_add(std::uint64_t a, std::uint64_t b) noexcept {
  return b > std::numeric_limits<std::uint64_t>::max() - a ? std::numeric_limits<std::uint64_t>::max()
                                                           : a + b;
}

// Half-open byte range [begin, end) in 64-bit positions.
struct ByteRange {
  std::uint64_t begin = 0;
  std::uint64_t end = 0;
};

// The range [from, from + length), the end saturated.
constexpr ByteRange range_of(std::uint64_t from, std::uint64_t length) noexcept {
  return {from, pos_add(from, length)};
}

// The part of `range` that lies inside a buffer of `size` bytes; empty (begin == end) when the
// range starts at or past the end.
constexpr ByteRange clip(ByteRange range, std::size_t size) noexcept {
  const auto n = static_cast<std::uint64_t>(size);
  if (range.begin >= n || range.end <= range.begin) return {n, n};
  return {range.begin, range.end < n ? range.end : n};
}

// Unsigned little-endian reads; the caller guarantees the bytes exist.
inline std::uint16_t read_u16le(ByteView data, std::size_t pos) {
  return static_cast<std::uint16_t>(data[pos] | (data[pos + 1] << 8));
}
inline std::uint32_t read_u32le(ByteView data, std::size_t pos) {
  return static_cast<std::uint32_t>(data[pos]) | (static_cast<std::uint32_t>(data[pos + 1]) << 8) |
         (static_cast<std::uint32_t>(data[pos + 2]) << 16) |
         (static_cast<std::uint32_t>(data[pos + 3]) << 24);
}

// True when `data` begins with the bytes of `magic`.
inline bool begins_with(ByteView data, std::string_view magic) {
  if (data.size() < magic.size()) return false;
  for (std::size_t i = 0; i < magic.size(); ++i) {
    if (data[i] != static_cast<std::uint8_t>(magic[i])) return false;
  }
  return true;
}

}  // namespace quibor
