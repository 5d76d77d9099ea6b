#pragma once
// A 5x7 pixel font of printable ASCII, so labels on generated images need no font library and
// no display.
#include <cstdint>
#include <string_view>

#include "codec/image.h"

namespace quibor {

inline constexpr std::uint32_t GLYPH_WIDTH = 5;
inline constexpr std::uint32_t GLYPH_HEIGHT = 7;
inline constexpr std::uint32_t GLYPH_ADVANCE = GLYPH_WIDTH + 1;

// Rows of one character, top row first; bit 4 of a row is its leftmost pixel. Characters outside
// printable ASCII give the glyph of '?'.
const std::uint8_t* glyph_rows(char c);

// How many glyphs `text` draws: one per byte, except that a UTF-8 sequence is one glyph ('?').
std::uint32_t glyph_count(std::string_view text);

// Width in pixels of `text` drawn by draw_text: glyph_count * GLYPH_ADVANCE minus the last gap.
std::uint32_t text_width(std::string_view text);

// Draws `text` with its top left corner at (x, y) in `color` (opaque), clipped to the image.
void draw_text(RgbaImage& img, std::int64_t x, std::int64_t y, std::string_view text, RgbTriple color);

}  // namespace quibor
