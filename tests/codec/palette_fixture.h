#pragma once
// A palette whose entries all differ, shared by the decoder and encoder tests.
#include <cstddef>
#include <cstdint>

#include "archive/bytes.h"
#include "codec/rgb555.h"
#include "support/image_helpers.h"

namespace quibor::testing {

// Palette of n entries whose entry k has the RGB555 word k, so every entry differs.
inline Bytes indexed_palette(std::size_t n) {
  Bytes out;
  for (std::size_t k = 0; k < n; ++k) {
    out.push_back(static_cast<std::uint8_t>(k & 0xFF));
    out.push_back(static_cast<std::uint8_t>(k >> 8));
  }
  return out;
}

// The decoded colour of entry k of indexed_palette, with alpha a.
inline Rgba entry(std::size_t k, std::uint8_t a = 255) {
  const RgbTriple c = rgb555_to_rgb(static_cast<std::uint16_t>(k));
  return {c.r, c.g, c.b, a};
}

}  // namespace quibor::testing
