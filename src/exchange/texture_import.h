#pragma once
// The import algorithms as functions on values. The Document adds the unchanged-image check and
// writes the result through its one change path.
#include <cstddef>
#include <cstdint>
#include <optional>

#include "archive/archive.h"
#include "codec/outcome.h"
#include "exchange/dither.h"
#include "exchange/png_io.h"

namespace quibor {

// How a median-cut palette met an image that shows more colours than it can hold.
struct PaletteReduction {
  std::size_t palette_slots = 0;  // the texture's palette slots
  std::size_t reserved = 0;       // 1 when slot 0 is kept for transparent texels
  std::size_t image_colors = 0;   // distinct colours of the pixels the image shows (alpha above 0)
  std::size_t kept_colors = 0;    // the colours those pixels have after the import
  friend bool operator==(const PaletteReduction&, const PaletteReduction&) = default;
};

// Why an indexed PNG was imported by its colours instead of its indices: its visible pixels use
// entries the texture's slots cannot hold (`entries` in its PLTE, `palette_slots` the slots the
// texture's index reaches), or, with entry_zero_clear, entry 0, which the texture draws clear.
struct IndexedFallback {
  std::size_t entries = 0;
  std::size_t palette_slots = 0;
  bool entry_zero_clear = false;
  friend bool operator==(const IndexedFallback&, const IndexedFallback&) = default;
};

// What an import writes: texel bytes (exactly tex_len) and, when the palette changes, the new
// pal_data (written at the start of the palette area); with `reduction` when the palette could
// not hold every colour the image shows.
struct TextureUpdate {
  Bytes texel_bytes;
  std::optional<Bytes> pal_data;
  std::optional<PaletteReduction> reduction;
  std::optional<IndexedFallback> by_colours;
};

// Import with a new palette, for a paletted format (A3I5, PLTT4, PLTT16, PLTT256, A5I3):
// the PNG's own palette when it has one (indexed path), otherwise a palette for the image.
// On that path the texture's palette comes first: when every colour the image shows (to
// RGB555; for A3I5 and A5I3 with an alpha above 0 as stored) is in it, or the new ones fit in
// slots whose colour no visible pixel shows any more, the palette keeps its bytes but for those
// slots, and a pixel whose colour did not change keeps its index from `current_texels` (the
// texture's texel area; may be empty or short). Only otherwise a median-cut palette replaces
// it. Where the texture treats colour 0 as transparent, slot 0 is kept for fully transparent
// pixels: always for PLTT4/16/256 (their index 0 is drawn clear); for A3I5 and A5I3 when the
// image has such pixels and its visible colours leave the slot free. Whenever the visible
// colours fit in the slots left, every visible pixel keeps its colour (to RGB555). Refusals:
// no_palette when the texture has no palette slot, wrong_size when src is not the texture's
// size. Throws Failure for a palette or texel area too large to import into.
// With error diffusion, the median-cut path's pixels are dithered into the new palette, and the
// texture's palette is kept only for an image that lies exactly on its colours (and alpha
// steps), where diffusion has nothing to spread. The indexed path keeps the PNG's own indices:
// they are the user's choice.
// A PNG in the layout of the indexed export (indexed_layout.h) keeps its indices and alpha steps
// and recolours only the slots whose entry changed. Any other indexed PNG keeps its indices only
// where that keeps every colour it shows: every visible pixel's index below the slots the
// texture's index reaches (and not a PLTT entry 0 drawn clear); otherwise it is imported by its
// colours, as an RGBA PNG of the same pixels, with `by_colours` saying why.
Outcome<TextureUpdate> import_paletted_with_new_palette(const SourceImage& src, const TextureRecord& tex,
                                                        ByteView current_texels,
                                                        ErrorDiffusion diffusion = ErrorDiffusion::off);

}  // namespace quibor
