#pragma once
// Error diffusion for the imports: a pixel's rounding error to the nearest palette colour (and,
// for A3I5 and A5I3, to the nearest alpha step) is spread onto the pixels not yet visited, so
// that smooth shades come out as a fine mix of the colours the texture has.
#include <cstdint>

#include "archive/archive.h"
#include "codec/image.h"
#include "codec/outcome.h"

namespace quibor {

// Off by default: without it every import gives the bytes it always gave.
enum class ErrorDiffusion { off, floyd_steinberg };

// The palette an image is dithered into.
struct DitherTarget {
  TextureFormat format = TextureFormat::pltt16;  // a paletted format
  PaletteRgb palette;                            // the colours as the texture shows them
  // Fully transparent pixels take slot 0, and visible ones only slots 1 and up.
  bool clear_to_slot0 = false;
};

// Serpentine Floyd-Steinberg (rows alternately left to right and right to left, weights 7, 3, 5
// and 1 sixteenths) in RGB, and in alpha for A3I5 and A5I3, into the slots of target.palette
// that the format's index bits reach. Fully transparent pixels neither take nor give error and
// keep alpha 0. An image whose pixels all lie on palette colours (and alpha steps) gets each
// pixel's nearest slot, as without diffusion. Gives the texel bytes, exactly tex_len long
// (zero-padded or cut). img must be the texture's size; an empty palette counts as one black slot.
Bytes dither_to_texels(const RgbaImage& img, const DitherTarget& target, std::uint32_t tex_len);

// encode_texels with error diffusion for the paletted formats: same refusals, same
// failures; DIRECT, NONE and COMP4x4 go to encode_texels unchanged. Where colour 0 is
// transparent in a PLTT4/16/256 texture of two slots or more, fully transparent pixels take
// slot 0 and visible pixels the other slots.
Outcome<Bytes> encode_dithered(const RgbaImage& img, std::uint32_t tex_param, std::uint32_t tex_len,
                               ByteView pal_data);

}  // namespace quibor
