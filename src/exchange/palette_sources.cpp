/*
 * Supplies the colours for a new palette, either copied from the PNG's own palette or made by
 * quantising the image. For quantising, the RGBA image is split into an RGB image and a mask of
 * visible pixels, which go together to median_cut_quantize. A separate count finds the most
 * frequent colour among pixels of one alpha value.
 */
#include "exchange/palette_sources.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

namespace quibor {
namespace {

constexpr std::size_t MAX_PNG_PALETTE_VALUES = 256 * 3;

// Packs r, g, b into 24 bits, one key per colour; alpha is left out.
std::uint32_t key_of(const std::uint8_t* px) {
  return (static_cast<std::uint32_t>(px[0]) << 16) | (static_cast<std::uint32_t>(px[1]) << 8) | px[2];
}

}  // namespace

std::optional<PaletteRgb> extract_indexed_png_palette(const SourceImage& src_img) {
  if (!src_img.paletted() || src_img.palette_values.empty()) return std::nullopt;
  const std::size_t bound = std::min(src_img.palette_values.size(), MAX_PNG_PALETTE_VALUES);
  PaletteRgb out;
  // The bound of i + 2 drops an incomplete entry at the end: 8 values give two colours.
  for (std::size_t i = 0; i + 2 < bound; i += 3) {
    const auto* v = src_img.palette_values.data() + i;
    out.push_back({v[0], v[1], v[2]});
  }
  if (out.empty()) return std::nullopt;
  return out;
}

RgbImage build_rgb_source_for_quantize(const RgbaImage& img, RgbTriple fallback_rgb) {
  RgbImage out;
  out.width = img.width;
  out.height = img.height;
  out.pixels.resize(img.pixels.size() / 4);
  for (std::size_t i = 0; i < out.pixels.size(); ++i) {
    const std::uint8_t* px = img.pixels.data() + i * 4;
    // Only alpha 0 is replaced; a pixel of alpha 1 keeps its colour.
    out.pixels[i] = px[3] == 0 ? fallback_rgb : RgbTriple{px[0], px[1], px[2]};
  }
  return out;
}

QuantizedImage adaptive_quantize_image(const RgbaImage& img, int num_colors, RgbTriple fallback_rgb) {
  // One flag per pixel, in the order of the RGB image, so both have the same length.
  std::vector<bool> visible(img.pixels.size() / 4);
  for (std::size_t i = 0; i < visible.size(); ++i) visible[i] = img.pixels[4 * i + 3] != 0;
  return median_cut_quantize(build_rgb_source_for_quantize(img, fallback_rgb), num_colors, visible,
                             EntryGrid::rgb555);
}

RgbTriple most_common_rgb_for_alpha(const RgbaImage& img, std::uint8_t alpha_value, RgbTriple fallback_rgb) {
  std::unordered_map<std::uint32_t, std::size_t> slot_of;
  std::vector<std::pair<RgbTriple, std::size_t>> counted;  // first-met order
  for (std::size_t i = 0; i + 3 < img.pixels.size(); i += 4) {
    const std::uint8_t* px = img.pixels.data() + i;
    if (px[3] != alpha_value) continue;
    // The map holds positions in counted, not counts. The result then follows the order of the
    // pixels and never the unspecified order of a hash map.
    const auto [it, fresh] = slot_of.try_emplace(key_of(px), counted.size());
    if (fresh) counted.push_back({{px[0], px[1], px[2]}, 0});
    ++counted[it->second].second;
  }
  if (counted.empty()) return fallback_rgb;
  auto best = counted.begin();
  for (auto it = counted.begin(); it != counted.end(); ++it) {
    // The strict comparison keeps the earlier colour on a tie.
    if (it->second > best->second) best = it;
  }
  return best->first;
}

}  // namespace quibor
