#pragma once
// A texture's palette as a palette file and back: the one path the window's Export/Load palette
// and the command line's palette/set-palette take, so both write the same bytes.
#include <cstddef>
#include <string_view>

#include "archive/archive.h"
#include "codec/image.h"
#include "exchange/palette_files.h"

namespace quibor {

// The palette file of `rec` in `format`: its colours as the swatches show them, `title` where the
// format names its palette, and slot 0 recorded as the transparent one where the texture draws
// it clear (an ACT file keeps that index). Throws Failure for more colours than an ACT holds.
Bytes texture_palette_file(const TextureRecord& rec, PaletteFileFormat format, std::string_view title);

// The colours of a palette file for a texture of `slots` palette slots.
struct PaletteToSet {
  PaletteRgb colors;
  // A colour table that does not say how many colours it holds gave only its first `slots`.
  bool table_cut = false;
  std::size_t table_colors = 0;  // the colours the file held, before any cut
};
// Throws Failure, naming the line or the size that is wrong, as read_palette_file_colors does.
PaletteToSet palette_to_set(ByteView file, std::size_t slots);

}  // namespace quibor
