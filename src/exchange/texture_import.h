#pragma once
// The import algorithms as functions on values. The editor adds the dialogs, the unchanged-image
// check, the writes into the working copy and the commit.
#include <cstdint>
#include <optional>

#include "archive/archive.h"
#include "codec/outcome.h"
#include "exchange/dither.h"
#include "exchange/png_io.h"

namespace quibor {

// What an import writes: texel bytes (exactly tex_len) and, when the palette changes, the new
// pal_data (written at the start of the palette area).
struct TextureUpdate {
  Bytes texel_bytes;
  std::optional<Bytes> pal_data;
};

// Import with a new palette, for a paletted format (A3I5, PLTT4, PLTT16, PLTT256, A5I3):
// the PNG's own palette when it has one (indexed path), otherwise a median-cut palette, with
// slot 0 reserved for fully transparent pixels where the texture treats colour 0 as transparent.
// src must already be the texture's size. Refusal no_palette when the texture has no palette
// slot. Throws ImageTooLarge for a palette or texel area too large to import into.
// With error diffusion, the quantised path's pixels are dithered into the new palette (the
// indexed path keeps the PNG's own indices: they are the user's choice).
Outcome<TextureUpdate> import_paletted_with_new_palette(const SourceImage& src, const TextureRecord& tex,
                                                        ErrorDiffusion diffusion = ErrorDiffusion::off);

}  // namespace quibor
