#pragma once
// Grid of the palette swatches: 18 x 18 pixel swatches on a 20-pixel pitch.
#include <cstddef>

namespace quibor {

inline constexpr int SWATCH_CELL_SIZE = 16;               // drawing area inside the ring
inline constexpr int SWATCH_SIZE = SWATCH_CELL_SIZE + 2;  // with its 1-pixel ring
inline constexpr int SWATCH_PITCH = SWATCH_SIZE + 2;      // 1 pixel of space on each side
inline constexpr int PALETTE_UNLAID_WIDTH = 200;          // width taken before layout
inline constexpr int PALETTE_MIN_LAID_WIDTH = 20;

// Columns of swatches in a panel `width` pixels wide: max(1, (w - 5) div 20), where a width
// under 20 (not laid out yet) counts as 200.
int palette_columns(int width);

// Rows needed for `count` swatches in `columns` columns.
int palette_rows(std::size_t count, int columns);

// Top-left corner of swatch `slot`, in the grid's own pixels.
struct SwatchOrigin {
  int x = 0;
  int y = 0;
};
SwatchOrigin swatch_origin(std::size_t slot, int columns);

}  // namespace quibor
