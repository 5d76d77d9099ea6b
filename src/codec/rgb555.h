#pragma once
// RGB555 colour words and palette matching. Pure functions.
#include <array>
#include <cstddef>
#include <cstdint>

#include "archive/bytes.h"
#include "codec/image.h"

namespace quibor {

// v * 31 / 255 rounded, clamped to 0..31.
int c8_to_c5(int v);
// v * 255 / 31 rounded, clamped to 0..255.
int c5_to_c8(int v);

// The colour of an RGB555 word (bit 15 ignored), each component widened with c5_to_c8.
RgbTriple rgb555_to_rgb(std::uint16_t word);

// The two bytes, low first, of the RGB555 word of (r, g, b); bit 15 is 0.
std::array<std::uint8_t, 2> rgba_to_rgb555_bytes(int r, int g, int b);

// One entry per pair of bytes; a lone last byte is ignored.
PaletteRgb parse_palette_rgb(ByteView pal_data);

// Exactly 2 * slots bytes: entries past the palette's end are black, entries past slots dropped.
Bytes palette_rgb_to_bytes(const PaletteRgb& palette, std::size_t slots);

// Euclidean distance over r, g, b.
double rgb_distance(RgbTriple c1, RgbTriple c2);

// Index of the nearest entry, the lowest index winning a tie; 0 for an empty palette.
std::size_t find_closest_palette_index(RgbTriple rgb, const PaletteRgb& palette);

// As above over entries 1.. only; 0 for a palette of 0 or 1 entries.
std::size_t find_closest_palette_index_excluding_zero(RgbTriple rgb, const PaletteRgb& palette);

// True when both exist, have the same size and the same RGBA bytes.
bool images_equal(const RgbaImage* img1, const RgbaImage* img2);

}  // namespace quibor
