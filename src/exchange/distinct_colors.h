#pragma once
// The distinct colours of an image in first-met order with their counts, and for each pixel the
// number of its colour: an open-addressing table that doubles as it fills, for the quantiser.
#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "codec/image.h"

namespace quibor {

class DistinctColors {
 public:
  using Rgb = std::array<std::uint8_t, 3>;

  explicit DistinctColors(const std::vector<RgbTriple>& pixels);
  // The colour as one word, as the table keys it.
  static std::uint32_t key_of(RgbTriple t) {
    return (static_cast<std::uint32_t>(t.r) << 16) | (static_cast<std::uint32_t>(t.g) << 8) | t.b;
  }
  const std::vector<Rgb>& colors() const { return colors_; }
  const std::vector<std::uint32_t>& counts() const { return counts_; }
  const std::vector<std::uint32_t>& pixel_color() const { return pixel_color_; }
  std::vector<std::uint32_t> take_pixel_color() { return std::move(pixel_color_); }

 private:
  static constexpr std::uint32_t EMPTY = 0xffffffffu;

  std::size_t slot_of(std::uint32_t key) const { return (key * 0x9E3779B1u) >> shift_; }
  std::uint32_t add(RgbTriple t);
  void resize_table(std::size_t capacity);

  std::vector<std::uint32_t> keys_;
  std::vector<std::uint32_t> ids_;
  std::size_t mask_ = 0;
  int shift_ = 32;
  std::vector<Rgb> colors_;
  std::vector<std::uint32_t> counts_;
  std::vector<std::uint32_t> pixel_color_;
};

}  // namespace quibor
