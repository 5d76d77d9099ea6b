/*
 * Converts colours between 8-bit components and packed 15-bit words, and finds the palette entry
 * nearest to a colour. Reading a palette widens each word; writing one narrows each colour into
 * two bytes, low byte first. Both palette searches end in one loop over squared distances, so they
 * settle ties alike. No state is kept between calls.
 */
#include "codec/rgb555.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "archive/text_format.h"

namespace quibor {
namespace {

// The components promote to int, so a difference may be negative, and the largest sum, 3 * 255 *
// 255 = 195075, fits.
int squared_distance(RgbTriple c1, RgbTriple c2) {
  const int dr = c1.r - c2.r;
  const int dg = c1.g - c2.g;
  const int db = c1.b - c2.b;
  return dr * dr + dg * dg + db * db;
}

}  // namespace

// Adding half the divisor rounds to nearest: 128 gives (1792 + 255) / 510 = 4, which c3_to_c8
// widens to (2040 + 7) / 14 = 146.
int c8_to_c3(int v) {
  v = std::clamp(v, 0, 255);
  return (14 * v + 255) / 510;
}

int c3_to_c8(int v) {
  v = std::clamp(v, 0, 7);
  return (510 * v + 7) / 14;
}

RgbTriple rgb555_to_rgb(std::uint16_t word) {
  return {static_cast<std::uint8_t>(c5_to_c8(word & 31)),
          static_cast<std::uint8_t>(c5_to_c8((word >> 5) & 31)),
          static_cast<std::uint8_t>(c5_to_c8((word >> 10) & 31))};
}

std::uint16_t rgb555_word(RgbTriple color) {
  return static_cast<std::uint16_t>((c8_to_c5(color.b) << 10) | (c8_to_c5(color.g) << 5) | c8_to_c5(color.r));
}

std::array<std::uint8_t, 2> rgba_to_rgb555_bytes(int r, int g, int b) {
  // Clamps before the cast, which alone would wrap: 300 would become 44 and end as step 5 instead
  // of 31.
  const auto narrow = [](int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); };
  const std::uint16_t word = rgb555_word({narrow(r), narrow(g), narrow(b)});
  return {static_cast<std::uint8_t>(word & 0xFF), static_cast<std::uint8_t>(word >> 8)};
}

PaletteRgb parse_palette_rgb(ByteView pal_data) {
  PaletteRgb palette;
  palette.reserve(pal_data.size() / 2);
  // Testing i + 1 avoids size() - 1, which would wrap for empty data; 5 bytes give two entries.
  for (std::size_t i = 0; i + 1 < pal_data.size(); i += 2)
    palette.push_back(rgb555_to_rgb(read_u16le(pal_data, i)));
  return palette;
}

Bytes palette_rgb_to_bytes(const PaletteRgb& palette, std::size_t slots) {
  Bytes out;
  out.reserve(2 * slots);
  for (std::size_t i = 0; i < slots; ++i) {
    const RgbTriple c = i < palette.size() ? palette[i] : RgbTriple{};
    const auto word = rgba_to_rgb555_bytes(c.r, c.g, c.b);
    out.insert(out.end(), word.begin(), word.end());
  }
  return out;
}

std::size_t nearest_in_range(RgbTriple rgb, const PaletteRgb& palette, std::size_t first, std::size_t end) {
  // The square root is strictly increasing, so squared distances make the same choices.
  std::size_t best = first;
  int best_distance = std::numeric_limits<int>::max();
  for (std::size_t i = first; i < end && i < palette.size(); ++i) {
    const int d = squared_distance(rgb, palette[i]);
    // Strictly less, so a later entry at the same distance does not replace the earlier one.
    if (d < best_distance) {
      best_distance = d;
      best = i;
    }
  }
  return best;
}

std::size_t find_closest_palette_index(RgbTriple rgb, const PaletteRgb& palette) {
  return nearest_in_range(rgb, palette, 0, palette.size());
}

std::string color_text(RgbTriple color) {
  return "#" + zero_padded(color.r, 2, 16) + zero_padded(color.g, 2, 16) + zero_padded(color.b, 2, 16);
}

std::optional<RgbTriple> parse_color_text(std::string_view text) {
  // Drops a single '#': "##12345" still has six characters left, but the parse stops at the second
  // '#'.
  if (!text.empty() && text.front() == '#') text.remove_prefix(1);
  const char* const end = text.data() + text.size();
  std::uint32_t rgb = 0;
  // Six digits fit the value, so from_chars never overflows; it takes no sign and no "0x".
  if (text.size() != 6 || std::from_chars(text.data(), end, rgb, 16).ptr != end) return std::nullopt;
  return RgbTriple{static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>((rgb >> 8) & 0xFF),
                   static_cast<std::uint8_t>(rgb & 0xFF)};
}

bool images_equal(const RgbaImage* img1, const RgbaImage* img2) {
  if (img1 == nullptr || img2 == nullptr) return false;
  return img1->width == img2->width && img1->height == img2->height && img1->pixels == img2->pixels;
}

}  // namespace quibor
