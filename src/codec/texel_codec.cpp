/*
 * Turns packed texels into RGBA images and RGBA images back into texels. Decoding first asks
 * decode_refusal, then expands the palette into a lookup table, lets the kernel for the format
 * write the pixels the data covers, and clears the rest. Encoding checks its input, maps each
 * pixel to its nearest palette index or to a direct colour word, packs the result and fits it to
 * the requested length. Both directions run their checks before allocating pixel or texel buffers,
 * because the sizes come from header fields.
 */
#include "codec/texel_codec.h"

#include <algorithm>
#include <array>
#include <string>

#include "archive/precondition.h"
#include "codec/decode_kernels.h"
#include "codec/rgb555.h"

namespace quibor {
namespace {

// ---- decoding ----

using kernels::ColorTable;
using kernels::pack_rgba;
// Every bit except alpha. Deriving it from pack_rgba keeps it right whatever byte order that
// function packs in.
constexpr std::uint32_t RGB_MASK = ~pack_rgba(0, 0, 0, 255);

// Entries read while 2k < pal_len and both bytes exist.
std::size_t palette_entries(ByteView pal_data, std::uint32_t pal_len) {
  // The pal_len half rounds up and the data half rounds down: with pal_len 5, entries 0, 1 and 2
  // start inside the length, but 5 bytes of data hold just two whole words, so the result is 2.
  return std::min((static_cast<std::size_t>(pal_len) + 1) / 2, pal_data.size() / 2);
}

// The decode palette.
std::vector<std::uint32_t> decode_palette(ByteView pal_data, std::uint32_t pal_len, bool color0_transparent) {
  std::vector<std::uint32_t> palette(palette_entries(pal_data, pal_len));
  for (std::size_t k = 0; k < palette.size(); ++k) {
    const RgbTriple c = rgb555_to_rgb(read_u16le(pal_data, 2 * k));
    palette[k] = pack_rgba(c.r, c.g, c.b, 255);
  }
  // Clears the alpha of entry 0 and keeps its colour. The empty test matters, since a texture may
  // come with no palette data.
  if (color0_transparent && !palette.empty()) palette[0] &= RGB_MASK;
  return palette;
}

// The same palette as DIRECT words: bit 15 marks the opaque entries. Indices past the palette
// stay 0, transparent black.
kernels::WordTable word_table(ByteView pal_data, std::uint32_t pal_len, bool color0_transparent) {
  kernels::WordTable t{};
  // Bounded by the table as well, so a palette longer than the table cannot write past its end.
  const std::size_t count = std::min(palette_entries(pal_data, pal_len), t.size());
  for (std::size_t k = 0; k < count; ++k)
    t[k] = static_cast<std::uint16_t>(read_u16le(pal_data, 2 * k) | RGB555_ALPHA_BIT);
  if (color0_transparent && count > 0) t[0] &= RGB555_COLOR_BITS;
  return t;
}

// Entries past the palette stay 0, transparent black.
ColorTable index_table(const std::vector<std::uint32_t>& palette) {
  // A fixed-size table lets a kernel look up an index beyond the palette without reading past the
  // vector's end.
  ColorTable t{};
  for (std::size_t i = 0; i < t.size() && i < palette.size(); ++i) t[i] = palette[i];
  return t;
}

// Writes the pixels the texels reach to `out` and returns how many that is.
std::size_t decode_texels(TextureFormat format, ByteView tex_data, ByteView pal_data, std::uint32_t pal_len,
                          bool color0_transparent, std::size_t pixels, std::uint8_t* out) {
  const kernels::DecodeKernels& k = kernels::decode_kernels();
  // Lambdas, so that a palette table is built just for the format that needs one.
  const auto palette = [&] { return index_table(decode_palette(pal_data, pal_len, color0_transparent)); };
  // The alpha of A3I5 and A5I3 comes from the texel alone.
  const auto opaque_palette = [&] { return index_table(decode_palette(pal_data, pal_len, false)); };
  const std::uint8_t* tex = tex_data.data();
  // Whole texel bytes only (sides are multiples of 8, so this never drops a pixel).
  const std::uint32_t bits = bits_per_texel(format);
  const std::size_t per_byte = bits < 8 ? 8 / bits : 1;
  // Bounds both the reads from tex and the writes to out. DIRECT data of 5 bytes gives 40 / 16 = 2
  // pixels and its last byte stays unread; 10 bytes of 4-bit texels give 20.
  const std::size_t n = std::min(pixels, tex_data.size() * 8 / bits) / per_byte * per_byte;
  switch (format) {
    case TextureFormat::a3i5:
      k.a3i5(tex, out, n, opaque_palette());
      break;
    case TextureFormat::a5i3:
      k.a5i3(tex, out, n, opaque_palette());
      break;
    case TextureFormat::pltt256:
      k.pltt256(tex, out, n, word_table(pal_data, pal_len, color0_transparent));
      break;
    case TextureFormat::pltt16:
      k.pltt16(tex, out, n, palette());
      break;
    case TextureFormat::pltt4:
      k.pltt4(tex, out, n, palette());
      break;
    case TextureFormat::direct:
      k.direct(tex, out, n);
      break;
    case TextureFormat::none:
    case TextureFormat::comp4x4:
      // No pixel was written, so decode_to_image clears the whole image. COMP4x4 gets this far
      // just when t44_len is 0, as decode_refusal stops the others.
      return 0;
  }
  return n;
}

// ---- encoding ----

// Nearest palette index with a small memo, since images repeat colours a lot.
class NearestIndex {
 public:
  // Keeps a reference, so the palette must outlive this object and stay unchanged while it is
  // used: a remembered index is not checked against the palette again.
  explicit NearestIndex(const PaletteRgb& palette) : palette_(palette) { keys_.fill(EMPTY); }
  std::uint32_t operator()(const std::uint8_t* px) {
    const std::uint32_t key =
        px[0] | (static_cast<std::uint32_t>(px[1]) << 8) | (static_cast<std::uint32_t>(px[2]) << 16);
    // The product wraps modulo 2^32 and its top 12 bits choose one of 4096 slots; key 1 lands in
    // slot 2531.
    const std::size_t slot = (key * 2654435761u) >> (32 - SLOT_BITS);
    // The whole colour is compared, so two colours that share a slot cost a repeated search but
    // cannot return each other's index. Alpha is not part of the key.
    if (keys_[slot] != key) {
      keys_[slot] = key;
      values_[slot] = static_cast<std::uint32_t>(find_closest_palette_index({px[0], px[1], px[2]}, palette_));
    }
    return values_[slot];
  }

 private:
  static constexpr int SLOT_BITS = 12;
  static constexpr std::uint32_t EMPTY = 0xFFFFFFFF;  // no 24-bit colour has this key
  const PaletteRgb& palette_;
  std::array<std::uint32_t, 1u << SLOT_BITS> keys_{};
  std::array<std::uint32_t, 1u << SLOT_BITS> values_{};
};

Bytes encode_packed(const RgbaImage& img, int bpp, const PaletteRgb& palette) {
  NearestIndex nearest(palette);
  const std::size_t pixels = static_cast<std::size_t>(img.width) * img.height;
  std::vector<std::uint32_t> indices(pixels);
  for (std::size_t i = 0; i < pixels; ++i) indices[i] = nearest(img.pixels.data() + 4 * i);
  return pack_indices(indices, bpp);
}

// One byte per pixel: the quantised alpha above the low index bits.
Bytes encode_alpha_index(const RgbaImage& img, TextureFormat format, const PaletteRgb& palette) {
  NearestIndex nearest(palette);
  const std::size_t pixels = static_cast<std::size_t>(img.width) * img.height;
  Bytes out(pixels);
  for (std::size_t i = 0; i < pixels; ++i) {
    const std::uint8_t* px = img.pixels.data() + 4 * i;
    // With alpha 128 and index 9, A3I5 gives step 4 and the byte (4 << 5) | 9 = 137.
    out[i] = alpha_index_texel(format, narrow_alpha(format, px[3]), nearest(px));
  }
  return out;
}

Bytes encode_direct(const RgbaImage& img) {
  const std::size_t pixels = static_cast<std::size_t>(img.width) * img.height;
  Bytes out(2 * pixels);
  for (std::size_t i = 0; i < pixels; ++i) {
    const std::uint8_t* px = img.pixels.data() + 4 * i;
    // The colour bits are kept even when the pixel counts as transparent. Opaque red becomes
    // 0x001F | 0x8000 = 0x801F, stored as 1F 80.
    const int word = rgb555_word({px[0], px[1], px[2]}) | (px[3] >= 128 ? RGB555_ALPHA_BIT : 0);
    out[2 * i] = static_cast<std::uint8_t>(word & 0xFF);
    out[2 * i + 1] = static_cast<std::uint8_t>(word >> 8);
  }
  return out;
}

}  // namespace

void check_texel_length(std::uint32_t tex_len) {
  // A length equal to the limit, 8388608 bytes, still passes.
  if (tex_len > MAX_TEXEL_BYTES) {
    throw Failure("The texture's texel area is " + std::to_string(tex_len) +
                  " bytes, more than the limit of " + std::to_string(MAX_TEXEL_BYTES) + " bytes.");
  }
}

Outcome<RgbaImage> decode_to_image(ByteView tex_data, ByteView pal_data, std::uint32_t tex_param,
                                   std::uint32_t /*tex_len*/, std::uint32_t pal_len, std::uint32_t t44_len) {
  // Must come before the resize below, since width and height are unchecked until this returns
  // nothing.
  if (auto refusal = decode_refusal(tex_param, t44_len)) return *refusal;
  const TexParam p = parse_tex_param(tex_param);
  const std::size_t pixels = static_cast<std::size_t>(p.width) * p.height;
  RgbaImage img;
  img.width = p.width;
  img.height = p.height;
  img.pixels.resize(4 * pixels);  // left unset: every byte is written below, once
  // The count marks where the written pixels end, and the fill below must start exactly there
  // because resize left the memory unset. An 8x8 DIRECT texture with 100 bytes of data decodes 50
  // pixels, so bytes 200 to 255 are cleared.
  const std::size_t decoded =
      decode_texels(p.format, tex_data, pal_data, pal_len, p.color0_transparent, pixels, img.pixels.data());
  // Pixels that no texel reaches: transparent black.
  std::fill(img.pixels.begin() + static_cast<std::ptrdiff_t>(4 * decoded), img.pixels.end(), std::uint8_t{0});
  return img;
}

std::optional<Refusal> decode_refusal(std::uint32_t tex_param, std::uint32_t t44_len) {
  const TexParam p = parse_tex_param(tex_param);
  // Tested before the size, so a compressed texture that is also too large is reported as
  // compressed.
  if (p.format == TextureFormat::comp4x4 && t44_len > 0) {
    return Refusal{RefusalKind::compressed_4x4, 0, 0, TextureFormat::comp4x4};
  }
  // A size past the limit is only the header's claim: refused before anything is allocated.
  if (!within_image_limit(p.width, p.height))
    return Refusal{RefusalKind::too_large, p.width, p.height, p.format};
  return std::nullopt;
}

std::optional<Refusal> check_encoder_input(const RgbaImage& img, const TexParam& p, std::uint32_t tex_len) {
  // Throws before the image is compared, so a texture past the limit is a Failure and not a
  // wrong_size refusal.
  check_image_size(p.width, p.height);
  if (img.width != p.width || img.height != p.height) {
    return Refusal{RefusalKind::wrong_size, p.width, p.height, p.format};
  }
  // The fields of RgbaImage can be set separately, and the encoders read through a raw pointer
  // using width * height; a short buffer would be read past its end.
  if (img.pixels.size() != static_cast<std::size_t>(img.width) * img.height * 4) {
    throw PreconditionError("The image's pixel data does not match its size.");
  }
  check_texel_length(tex_len);
  return std::nullopt;
}

int narrow_alpha(TextureFormat format, int alpha8) {
  // Formats whose alpha is not 3 bits take the 5-bit rounding: alpha 128 becomes step 4 for A3I5
  // and step 16 for A5I3.
  return format_facts(format).alpha_bits == 3 ? c8_to_c3(alpha8) : c8_to_c5(alpha8);
}

int widen_alpha(TextureFormat format, int step) {
  // Step 4 of A3I5 shows as 146 and step 16 of A5I3 as 132.
  return format_facts(format).alpha_bits == 3 ? c3_to_c8(step) : c5_to_c8(step);
}

std::uint8_t alpha_index_texel(TextureFormat format, int step, std::size_t index) {
  const int bits = index_bits(format);
  // The mask stops a large index from spilling into the alpha bits.
  return static_cast<std::uint8_t>((step << bits) | static_cast<int>(index & ((std::size_t{1} << bits) - 1)));
}

Outcome<Bytes> encode_texels(const RgbaImage& img, std::uint32_t tex_param, std::uint32_t tex_len,
                             ByteView pal_data) {
  const TexParam p = parse_tex_param(tex_param);
  if (auto refusal = check_encoder_input(img, p, tex_len)) return *refusal;
  if (p.format == TextureFormat::none || p.format == TextureFormat::comp4x4) {
    return Refusal{RefusalKind::no_texel_layout, p.width, p.height, p.format};
  }
  // An empty palette is accepted: each search then returns index 0.
  const PaletteRgb palette = parse_palette_rgb(pal_data);
  Bytes out;
  switch (p.format) {
    case TextureFormat::pltt4:
    case TextureFormat::pltt16:
    case TextureFormat::pltt256:
      out = encode_packed(img, static_cast<int>(bits_per_texel(p.format)), palette);
      break;
    case TextureFormat::a3i5:
    case TextureFormat::a5i3:
      out = encode_alpha_index(img, p.format, palette);
      break;
    // NONE and COMP4x4 have returned above, which leaves DIRECT; the palette is not used.
    default:
      out = encode_direct(img);
      break;
  }
  // An 8x8 image at 4 bits makes 32 bytes: tex_len 40 appends 8 zero bytes, and tex_len 24 cuts
  // the last 16 pixels.
  out.resize(tex_len, 0);
  return out;
}

Bytes pack_indices(const std::vector<std::uint32_t>& indices, int bpp) {
  // Runs before the division below, which a bpp of 0 would break; the accepted widths divide a
  // byte evenly.
  if (bpp != 2 && bpp != 4 && bpp != 8)
    throw PreconditionError("Index packing takes 2, 4 or 8 bits per texel.");
  const auto bits = static_cast<std::size_t>(bpp);
  const std::size_t per_byte = 8 / bits;
  const std::uint32_t mask = (1u << bpp) - 1;
  // Rounds up, so 5 indices of 2 bits take 2 bytes. The bytes must start at zero because the loop
  // ORs into them.
  Bytes out((indices.size() + per_byte - 1) / per_byte, 0);
  for (std::size_t n = 0; n < indices.size(); ++n) {
    // At 2 bits, indices 1, 2, 3, 0 build 1 | 2 << 2 | 3 << 4 = 0x39.
    out[n / per_byte] =
        static_cast<std::uint8_t>(out[n / per_byte] | ((indices[n] & mask) << ((n % per_byte) * bits)));
  }
  return out;
}

}  // namespace quibor
