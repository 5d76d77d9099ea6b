#pragma once
// RGB555 colour words (the rounding between 8-bit and 5-bit components, the word and its bytes)
// and palette matching. Pure functions.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "archive/bytes.h"
#include "codec/image.h"

namespace quibor {

// Bit 15 of a colour word: DIRECT's alpha (set: opaque); palettes store it clear and ignore it.
inline constexpr std::uint16_t RGB555_ALPHA_BIT = 0x8000;
// The three 5-bit components of a word, bit 15 left out.
inline constexpr std::uint16_t RGB555_COLOR_BITS = 0x7FFF;

// v * 31 / 255 rounded, clamped to 0..31.
constexpr int c8_to_c5(int v) {
  v = v < 0 ? 0 : v > 255 ? 255 : v;
  return (62 * v + 255) / 510;
}
// v * 255 / 31 rounded, clamped to 0..255.
constexpr int c5_to_c8(int v) {
  v = v < 0 ? 0 : v > 31 ? 31 : v;
  return (510 * v + 31) / 62;
}
// The 3-bit alpha of A3I5: v * 7 / 255 rounded, clamped to 0..7, and v * 255 / 7 rounded, clamped
// to 0..255. (A5I3's 5-bit alpha is c8_to_c5 and c5_to_c8.) Every step survives the round trip.
int c8_to_c3(int v);
int c3_to_c8(int v);

// The colour of an RGB555 word (bit 15 ignored), each component widened with c5_to_c8.
RgbTriple rgb555_to_rgb(std::uint16_t word);

// The RGB555 word of a colour, each component narrowed with c8_to_c5; bit 15 is 0.
std::uint16_t rgb555_word(RgbTriple color);

// The two bytes, low first, of the RGB555 word of (r, g, b); bit 15 is 0.
std::array<std::uint8_t, 2> rgba_to_rgb555_bytes(int r, int g, int b);

// One entry per pair of bytes; a lone last byte is ignored.
PaletteRgb parse_palette_rgb(ByteView pal_data);

// Exactly 2 * slots bytes: entries past the palette's end are black, entries past slots dropped.
Bytes palette_rgb_to_bytes(const PaletteRgb& palette, std::size_t slots);

// Index of the nearest entry of palette[first, end), the lowest index winning a tie; `first`
// when the range is empty. The one nearest-colour search: the ones below and the dithering use it.
std::size_t nearest_in_range(RgbTriple rgb, const PaletteRgb& palette, std::size_t first, std::size_t end);

// Index of the nearest entry, the lowest index winning a tie; 0 for an empty palette.
std::size_t find_closest_palette_index(RgbTriple rgb, const PaletteRgb& palette);

// "#RRGGBB", upper-case hexadecimal digits.
std::string color_text(RgbTriple color);

// The colour of "#RRGGBB" or "RRGGBB" (digits of either case); nothing for any other text.
std::optional<RgbTriple> parse_color_text(std::string_view text);

// True when both exist, have the same size and the same RGBA bytes.
bool images_equal(const RgbaImage* img1, const RgbaImage* img2);

}  // namespace quibor
