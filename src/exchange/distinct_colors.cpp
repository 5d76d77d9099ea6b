/*
 * Numbers each colour by its position in colors_, finding it through a multiplicative hash with
 * linear probing. Growth rebuilds the slots from colors_, so numbers already given out stay valid.
 */
#include "exchange/distinct_colors.h"

#include <utility>

namespace quibor {
DistinctColors::DistinctColors(const std::vector<RgbTriple>& pixels) {
  resize_table(1024);
  pixel_color_.resize(pixels.size());
  for (std::size_t i = 0; i < pixels.size(); ++i) pixel_color_[i] = add(pixels[i]);
}

std::uint32_t DistinctColors::add(RgbTriple t) {
  const std::uint32_t key = key_of(t);
  std::size_t slot = slot_of(key);
  while (keys_[slot] != EMPTY) {
    if (keys_[slot] == key) {
      ++counts_[ids_[slot]];
      return ids_[slot];
    }
    slot = (slot + 1) & mask_;
  }
  const auto id = static_cast<std::uint32_t>(colors_.size());
  keys_[slot] = key;
  ids_[slot] = id;
  colors_.push_back({t.r, t.g, t.b});
  counts_.push_back(1);
  // At most half the slots stay filled, so a probe ends at an empty one: the 513th colour takes
  // 1024 slots to 2048.
  if (colors_.size() * 2 > keys_.size()) resize_table(keys_.size() * 2);
  return id;
}

void DistinctColors::resize_table(std::size_t capacity) {
  keys_.assign(capacity, EMPTY);
  ids_.assign(capacity, 0);
  mask_ = capacity - 1;
  shift_ = 32;
  // Keeps the hash's top bits, 1024 slots giving shift 22; capacity must be a power of two.
  for (std::size_t c = capacity; c > 1; c >>= 1) --shift_;
  for (std::uint32_t id = 0; id < colors_.size(); ++id) {
    const Rgb& c = colors_[id];
    const std::uint32_t key = key_of({c[0], c[1], c[2]});
    std::size_t slot = slot_of(key);
    while (keys_[slot] != EMPTY) slot = (slot + 1) & mask_;
    keys_[slot] = key;
    ids_[slot] = id;
  }
}

}  // namespace quibor
