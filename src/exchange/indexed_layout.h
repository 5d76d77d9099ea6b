#pragma once
// The indexed PNG of a paletted texture, both ways: the export writes the texture's palette and
// its texel indices as they stand, and an import recognises that layout and takes the indices
// back. The layout, by format:
//   PLTT4, PLTT16, PLTT256: bit depth 2, 4 or 8; one entry per slot the index reaches, drawn as
//     the decoder draws it (entry 0 clear where colour 0 is), more entries as far as the texels'
//     indices reach, drawn as a missing slot (0, 0, 0, 0). The pixel value is the texel index.
//   A3I5 (8 steps x 32 slots) and A5I3 (32 x 8): 8 bits, 256 entries; entry step * slots + slot
//     is the slot's colour at that alpha step (a missing slot clear at every step).
// Decoded by the PNG rules the image is exactly decode_to_image's.
#include <optional>

#include "archive/archive.h"
#include "archive/bytes.h"
#include "exchange/png_io.h"

namespace quibor {

// The indexed image of a texture, from its texel area and the palette it is drawn with. Nothing
// for a format without palette (DIRECT, COMP4x4, NONE), and for the rare texture whose image
// needs a clear black entry that the layout has no room for (texels cut short by the end of the
// archive): those are written as RGBA. The caller checks first that the texture decodes.
std::optional<IndexedImage> indexed_export_image(ByteView tex_data, ByteView pal_data,
                                                 const TextureRecord& tex);

// What an indexed PNG in that layout stands for, read against `pal_data`: the texel area
// (`current_texels` with the image's texels in place, fitted to tex_len) and pal_data with the
// slots whose entry the PNG recoloured (an A3I5 / A5I3 slot: the colour every copy that a visible
// pixel uses agrees on) set to the new colour as RGB555. Nothing when src is not paletted, not
// the texture's size, or not in the layout: a pixel's entry missing from the PLTE or outside the
// index range, its alpha not the one the layout gives that entry, or copies of a slot disagreeing;
// nothing too for a texture without palette slots. Throws Failure for a tex_len past MAX_TEXEL_BYTES.
struct LayoutTexels {
  Bytes texel_bytes;
  Bytes pal_data;
};
std::optional<LayoutTexels> read_indexed_layout(const SourceImage& src, const TextureRecord& tex,
                                                ByteView pal_data, ByteView current_texels);

}  // namespace quibor
