#pragma once
// The texel decoder, the nearest-colour encoder and the index packing.
#include <cstdint>
#include <optional>
#include <vector>

#include "archive/bytes.h"
#include "archive/precondition.h"
#include "codec/image.h"
#include "codec/outcome.h"

namespace quibor {

// Largest texel area the encoder will produce: the DIRECT data of a MAX_IMAGE_PIXELS image.
inline constexpr std::uint64_t MAX_TEXEL_BYTES = 2 * MAX_IMAGE_PIXELS;

// Throws Failure when a texel area of tex_len bytes is past MAX_TEXEL_BYTES, so no
// encoder pads its output to a length that only a header claims.
void check_texel_length(std::uint32_t tex_len);

// Decodes one texture to an RGBA image of its size (from tex_param). Pixels that no texel
// reaches stay (0, 0, 0, 0). DIRECT texels take their alpha from bit 15 (1 opaque, 0 clear).
// tex_len is not consulted; pal_len bounds the palette. Refusals: compressed_4x4 for a COMP4x4
// texture with t44_len > 0; too_large past MAX_IMAGE_PIXELS, before allocating.
Outcome<RgbaImage> decode_to_image(ByteView tex_data, ByteView pal_data, std::uint32_t tex_param,
                                   std::uint32_t tex_len, std::uint32_t pal_len, std::uint32_t t44_len);

// Why decode_to_image refuses a texture, from its parameter word and further length alone (no
// texel read): compressed_4x4, then too_large; nothing when it decodes.
std::optional<Refusal> decode_refusal(std::uint32_t tex_param, std::uint32_t t44_len);

// Encodes `img` in the format of tex_param against the palette `pal_data` by nearest colour,
// fitted to exactly tex_len bytes (zero-padded or cut). DIRECT sets bit 15 for alpha >= 128.
// Refusals: wrong_size when img is not the texture's size; no_texel_layout for NONE and COMP4x4.
// Throws Failure when tex_param names an image past MAX_IMAGE_PIXELS or tex_len is past
// MAX_TEXEL_BYTES.
Outcome<Bytes> encode_texels(const RgbaImage& img, std::uint32_t tex_param, std::uint32_t tex_len,
                             ByteView pal_data);

// The checks the encoders share, before they write a texel: Failure past MAX_IMAGE_PIXELS
// (from tex_param); refusal wrong_size when img is not the texture's size; PreconditionError
// when img's pixels do not match its size; Failure for tex_len past MAX_TEXEL_BYTES.
std::optional<Refusal> check_encoder_input(const RgbaImage& img, const TexParam& p, std::uint32_t tex_len);

// The alpha field of A3I5 (3 bits) and A5I3 (5 bits): an 8-bit alpha narrowed to its step, and a
// step widened back to 8 bits (what the decoder shows).
int narrow_alpha(TextureFormat format, int alpha8);
int widen_alpha(TextureFormat format, int step);

// The A3I5 or A5I3 texel byte: the alpha step above the low index_bits(format) bits of index.
std::uint8_t alpha_index_texel(TextureFormat format, int step, std::size_t index);

// Packs indices of bpp bits (2, 4 or 8, the format table's bits_per_texel) into bytes in texel
// order, the first texel of a byte in its lowest bits, each index cut to its low bpp bits; a last partial
// byte is emitted too. Throws PreconditionError for any other bpp.
Bytes pack_indices(const std::vector<std::uint32_t>& indices, int bpp);

}  // namespace quibor
