/*
 * Arithmetic for the swatch grid, with column counts below 1 taken as 1.
 */
#include "views/palette_layout.h"

#include <algorithm>

namespace quibor {

int palette_columns(int width) {
  const int w = width < PALETTE_MIN_LAID_WIDTH ? PALETTE_UNLAID_WIDTH : width;
  return std::max(1, (w - 5) / SWATCH_PITCH);
}

int palette_rows(std::size_t count, int columns) {
  const auto cols = static_cast<std::size_t>(std::max(1, columns));
  // Rounds up: 10 swatches in 9 columns need 2 rows.
  return static_cast<int>((count + cols - 1) / cols);
}

SwatchOrigin swatch_origin(std::size_t slot, int columns) {
  const auto cols = static_cast<std::size_t>(std::max(1, columns));
  // In 9 columns, slot 10 starts at (21, 21).
  return {static_cast<int>(slot % cols) * SWATCH_PITCH + 1, static_cast<int>(slot / cols) * SWATCH_PITCH + 1};
}

}  // namespace quibor
