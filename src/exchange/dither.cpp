/*
 * Turns an image into texel bytes by picking a palette slot for each pixel and passing the colour
 * error on to its unvisited neighbours. encode_dithered checks the input and builds the target,
 * then dither_to_texels walks the rows, with ErrorRows holding the error for the row in hand and
 * the one below. Slots and alpha steps are gathered for the whole image first and packed into
 * bytes at the end.
 */
#include "exchange/dither.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "codec/rgb555.h"
#include "codec/texel_codec.h"

namespace quibor {
namespace {

// The weights sum to 1, so an error of 16 is passed on as 7, 3, 5 and 1.
constexpr float RIGHT = 7.0f / 16, BELOW_BEHIND = 3.0f / 16, BELOW = 5.0f / 16, BELOW_AHEAD = 1.0f / 16;

std::uint8_t to_byte(float v) {
  return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 255.0f)));
}

// The error still to land on each pixel of two rows: r, g, b, a per pixel, one pixel of margin
// on either side so the kernel never needs a bounds test.
class ErrorRows {
 public:
  explicit ErrorRows(std::uint32_t width)
      : width_(width), current_(row_size(), 0.0f), next_(row_size(), 0.0f) {}
  // Valid for x from -1 to width: the margin pixel at -1 sits at offset 0, and pixel 0 at offset
  // 4.
  float* next(std::int64_t x) { return &next_[static_cast<std::size_t>(4 * (x + 1))]; }
  float* current_at(std::int64_t x) { return &current_[static_cast<std::size_t>(4 * (x + 1))]; }
  // The row below becomes the current one with its gathered error, and the old row is zeroed for
  // reuse. Call it once after each row.
  void advance() {
    std::swap(current_, next_);
    std::fill(next_.begin(), next_.end(), 0.0f);
  }

 private:
  std::size_t row_size() const { return 4 * (std::size_t{width_} + 2); }
  std::uint32_t width_;
  std::vector<float> current_, next_;
};

// Ahead means the direction of travel, so dir = -1 mirrors the kernel. Error that lands in a
// margin is never read and is lost at the image's edge.
void spread(ErrorRows& rows, std::int64_t x, int dir, const std::array<float, 4>& error) {
  float* ahead = rows.current_at(x + dir);
  float* behind_below = rows.next(x - dir);
  float* below = rows.next(x);
  float* ahead_below = rows.next(x + dir);
  for (std::size_t c = 0; c < 4; ++c) {
    ahead[c] += error[c] * RIGHT;
    behind_below[c] += error[c] * BELOW_BEHIND;
    below[c] += error[c] * BELOW;
    ahead_below[c] += error[c] * BELOW_AHEAD;
  }
}

}  // namespace

Bytes dither_to_texels(const RgbaImage& img, const DitherTarget& target, std::uint32_t tex_len) {
  const TextureFormat f = target.format;
  // A texture without colours still gets its texels (all index 0) and its alpha steps.
  const PaletteRgb palette = target.palette.empty() ? PaletteRgb{RgbTriple{}} : target.palette;
  // Slots past the index bits would wrap to other colours when packed.
  const std::size_t end = std::min(palette.size(), std::size_t{1} << index_bits(f));
  // Slot 0 is held back only when another slot exists, so the search range for visible pixels is
  // never empty.
  const std::size_t first = target.clear_to_slot0 && end > 1 ? 1 : 0;
  const bool alpha_field = has_alpha_field(f);

  const std::size_t pixels = std::size_t{img.width} * img.height;
  std::vector<std::uint32_t> indices(pixels, 0);
  std::vector<std::uint8_t> steps(alpha_field ? pixels : 0, 0);
  ErrorRows rows(img.width);
  for (std::uint32_t y = 0; y < img.height; ++y) {
    const int dir = y % 2 == 0 ? 1 : -1;
    for (std::uint32_t k = 0; k < img.width; ++k) {
      // On odd rows k still counts up while x runs down: with width 4, k = 0 gives x = 3.
      const std::uint32_t x = dir > 0 ? k : img.width - 1 - k;
      const std::size_t i = std::size_t{y} * img.width + x;
      const std::uint8_t* px = img.at(x, y);
      // Error already gathered for a clear pixel is dropped here, so colour does not bleed across
      // transparent gaps.
      if (px[3] == 0) {
        indices[i] =
            target.clear_to_slot0
                ? 0
                : static_cast<std::uint32_t>(nearest_in_range({px[0], px[1], px[2]}, palette, 0, end));
        continue;  // steps[i] stays 0
      }
      const float* e = rows.current_at(x);
      const std::array<float, 4> want{px[0] + e[0], px[1] + e[1], px[2] + e[2], px[3] + e[3]};
      const std::size_t slot =
          nearest_in_range({to_byte(want[0]), to_byte(want[1]), to_byte(want[2])}, palette, first, end);
      indices[i] = static_cast<std::uint32_t>(slot);
      // The wanted value is clamped before the subtraction, so error no palette colour could make
      // up does not build up: a want of 270 against an entry of 255 leaves 0, not 15. Alpha error
      // stays 0 unless the format stores alpha.
      std::array<float, 4> error{std::clamp(want[0], 0.0f, 255.0f) - palette[slot].r,
                                 std::clamp(want[1], 0.0f, 255.0f) - palette[slot].g,
                                 std::clamp(want[2], 0.0f, 255.0f) - palette[slot].b, 0.0f};
      if (alpha_field) {
        const int step = narrow_alpha(f, static_cast<int>(std::lround(want[3])));
        steps[i] = static_cast<std::uint8_t>(step);
        error[3] = std::clamp(want[3], 0.0f, 255.0f) - static_cast<float>(widen_alpha(f, step));
      }
      spread(rows, x, dir, error);
    }
    rows.advance();
  }

  Bytes out;
  if (alpha_field) {
    out.resize(pixels);
    for (std::size_t i = 0; i < pixels; ++i) out[i] = alpha_index_texel(f, steps[i], indices[i]);
  } else {
    out = pack_indices(indices, index_bits(f));
  }
  out.resize(tex_len, 0);
  return out;
}

Outcome<Bytes> encode_dithered(const RgbaImage& img, std::uint32_t tex_param, std::uint32_t tex_len,
                               ByteView pal_data) {
  const TexParam p = parse_tex_param(tex_param);
  if (!is_paletted(p.format)) return encode_texels(img, tex_param, tex_len, pal_data);
  if (auto refusal = check_encoder_input(img, p, tex_len)) return *refusal;
  DitherTarget target{p.format, parse_palette_rgb(pal_data), false};
  // A one-slot palette keeps the flag off, and clear pixels then go through the nearest-colour
  // search like the others.
  target.clear_to_slot0 = color0_clear(p) && target.palette.size() > 1;
  return dither_to_texels(img, target, tex_len);
}

}  // namespace quibor
