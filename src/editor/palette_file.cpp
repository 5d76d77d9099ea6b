/*
 * Turns a record's palette bytes into a palette file, and a palette file into colours for a given
 * number of slots.
 */
#include "editor/palette_file.h"

#include <optional>

#include "codec/rgb555.h"

namespace quibor {

Bytes texture_palette_file(const TextureRecord& rec, PaletteFileFormat format, std::string_view title) {
  const auto clear =
      color0_clear(parse_tex_param(rec.tex_param)) ? std::optional<std::size_t>(0) : std::nullopt;
  return write_palette_file(parse_palette_rgb(rec.pal_data), format, title, clear);
}

PaletteToSet palette_to_set(ByteView file, std::size_t slots) {
  PaletteFileColors read = read_palette_file_colors(file);
  PaletteToSet out;
  // Counted before the move and the cut below.
  out.table_colors = read.colors.size();
  out.colors = std::move(read.colors);
  // Other files keep their surplus: 20 colours for 16 slots stay 20, for the caller to refuse.
  if (read.uncounted_table && out.colors.size() > slots) {
    // The palette saved in such a table comes first.
    out.colors.resize(slots);
    out.table_cut = true;
  }
  return out;
}

}  // namespace quibor
