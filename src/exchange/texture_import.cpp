#include "exchange/texture_import.h"

#include <algorithm>
#include <string>
#include <vector>

#include "archive/precondition.h"
#include "codec/rgb555.h"
#include "codec/texel_codec.h"
#include "exchange/palette_sources.h"

namespace quibor {
namespace {

// A palette this long has no real texture behind it; refusing it keeps a hostile header from
// making the import allocate gigabytes.
constexpr std::uint64_t MAX_IMPORT_PALETTE_BYTES = 16ull << 20;

bool packs_indices(TextureFormat f) {
  return f == TextureFormat::pltt4 || f == TextureFormat::pltt16 || f == TextureFormat::pltt256;
}

int bits_per_texel(TextureFormat f) {
  return f == TextureFormat::pltt4 ? 2 : f == TextureFormat::pltt16 ? 4 : 8;
}

RgbTriple rgb_at(const RgbaImage& img, std::size_t i) {
  const std::uint8_t* p = img.pixels.data() + 4 * i;
  return {p[0], p[1], p[2]};
}

std::uint8_t alpha_at(const RgbaImage& img, std::size_t i) {
  return img.pixels[4 * i + 3];
}

// The PNG's own palette and indices.
std::vector<std::uint32_t> indexed_path(const SourceImage& src, const PaletteRgb& png_palette,
                                        TextureFormat format, bool transparent_color0, std::size_t slots,
                                        PaletteRgb& new_palette) {
  new_palette.assign(png_palette.begin(),
                     png_palette.begin() + static_cast<std::ptrdiff_t>(std::min(slots, png_palette.size())));
  new_palette.resize(slots, RgbTriple{});
  const bool zero_for_clear = transparent_color0 && packs_indices(format);
  const std::size_t n = src.rgba.pixels.size() / 4;
  std::vector<std::uint32_t> indices(n);
  for (std::size_t i = 0; i < n; ++i) {
    if (zero_for_clear && alpha_at(src.rgba, i) == 0) continue;
    // A hand-made image may lack indices; a missing one counts as out of range.
    const std::size_t s = i < src.indices.size() ? src.indices[i] : slots;
    indices[i] = static_cast<std::uint32_t>(
        s < slots ? s : find_closest_palette_index(rgb_at(src.rgba, i), new_palette));
  }
  return indices;
}

// How many palette slots a format's texel index can reach; never more than 256.
std::size_t index_range(TextureFormat f) {
  return std::size_t{1} << index_bits(f);
}

bool has_clear_pixel(const RgbaImage& rgba) {
  for (std::size_t i = 0; i < rgba.pixels.size() / 4; ++i) {
    if (alpha_at(rgba, i) == 0) return true;
  }
  return false;
}

std::size_t visible_colour_count(const RgbaImage& rgba) {
  std::vector<bool> met(std::size_t{1} << 24, false);
  std::size_t count = 0;
  for (std::size_t i = 0; i < rgba.pixels.size() / 4; ++i) {
    if (alpha_at(rgba, i) == 0) continue;
    const RgbTriple c = rgb_at(rgba, i);
    const std::size_t key = (std::size_t{c.r} << 16) | (std::size_t{c.g} << 8) | c.b;
    count += met[key] ? 0 : 1;
    met[key] = true;
  }
  return count;
}

// A median-cut palette, with slot 0 kept for the fully transparent pixels when the texture
// draws colour 0 as transparent. The quantiser is asked for no more colours than the slots
// left can show, so a visible colour that fits always keeps a slot of its own.
std::vector<std::uint32_t> quantised_path(const RgbaImage& rgba, TextureFormat format,
                                          bool transparent_color0, std::size_t slots, RgbTriple fallback_rgb,
                                          PaletteRgb& new_palette, bool& reserve,
                                          std::optional<PaletteReduction>& reduction) {
  const std::size_t n = rgba.pixels.size() / 4;
  // Slots past the index width would be cut to low index bits and alias others when packed.
  const std::size_t reachable = std::min(slots, index_range(format));
  const std::size_t image_colours = visible_colour_count(rgba);
  // A PLTT texel of index 0 is drawn clear whatever the image says, so an opaque image must not
  // have a colour there either. A3I5 and A5I3 keep transparency in the alpha field: there slot
  // 0 goes to the clear pixels only while the visible colours leave it free.
  reserve = transparent_color0 && slots > 1 &&
            (packs_indices(format) || (has_clear_pixel(rgba) && image_colours < reachable));
  const std::size_t first = reserve ? 1 : 0;
  const std::size_t room = reachable - first;  // at most 256, what the quantiser gives

  const QuantizedImage q = adaptive_quantize_image(rgba, static_cast<int>(room), fallback_rgb);
  new_palette.clear();
  new_palette.reserve(slots);
  if (reserve) new_palette.push_back(most_common_rgb_for_alpha(rgba, 0, fallback_rgb));
  for (std::size_t i = 0; i + 2 < q.palette_values.size(); i += 3) {
    new_palette.push_back({q.palette_values[i], q.palette_values[i + 1], q.palette_values[i + 2]});
  }
  new_palette.resize(slots, RgbTriple{});

  std::vector<std::uint32_t> indices(n);
  std::vector<bool> kept(room, false);
  for (std::size_t i = 0; i < n; ++i) {
    if (reserve && alpha_at(rgba, i) == 0) continue;
    indices[i] = static_cast<std::uint32_t>(first + q.indices[i]);
    if (alpha_at(rgba, i) != 0) kept[q.indices[i]] = true;
  }

  if (image_colours > room) {
    reduction = PaletteReduction{slots, first, image_colours,
                                 static_cast<std::size_t>(std::count(kept.begin(), kept.end(), true))};
  }
  return indices;
}

Bytes texel_bytes(const std::vector<std::uint32_t>& indices, const RgbaImage& rgba, TextureFormat format,
                  std::uint32_t tex_len) {
  Bytes out;
  if (packs_indices(format)) {
    out = pack_indices(indices, bits_per_texel(format));
  } else {
    out.resize(indices.size());
    for (std::size_t i = 0; i < indices.size(); ++i) {
      const unsigned a = alpha_at(rgba, i);
      out[i] = format == TextureFormat::a3i5
                   ? static_cast<std::uint8_t>(((14 * a + 255) / 510) * 32 + indices[i] % 32)
                   : static_cast<std::uint8_t>(((62 * a + 255) / 510) * 8 + indices[i] % 8);
    }
  }
  out.resize(tex_len, 0);
  return out;
}

}  // namespace

Outcome<TextureUpdate> import_paletted_with_new_palette(const SourceImage& src, const TextureRecord& tex,
                                                        ErrorDiffusion diffusion) {
  const TexParam param = parse_tex_param(tex.tex_param);
  const std::size_t slots = tex.pal_len / 2;
  if (slots == 0) return Refusal{RefusalKind::no_palette, param.width, param.height, param.format};
  if (src.rgba.width != param.width || src.rgba.height != param.height) {
    return Refusal{RefusalKind::wrong_size, param.width, param.height, param.format};
  }
  if (src.rgba.pixels.size() != std::size_t{src.rgba.width} * src.rgba.height * 4) {
    throw PreconditionError("The image's pixel data does not match its size.");
  }
  if (2 * static_cast<std::uint64_t>(slots) > MAX_IMPORT_PALETTE_BYTES) {
    throw ImageTooLarge("The texture's palette length (" + std::to_string(tex.pal_len) +
                        " bytes) is too large to import into.");
  }
  check_texel_length(tex.tex_len);
  const PaletteRgb current = parse_palette_rgb(tex.pal_data);
  const RgbTriple fallback_rgb = current.empty() ? RgbTriple{} : current[0];

  PaletteRgb new_palette;
  std::vector<std::uint32_t> indices;
  std::optional<PaletteReduction> reduction;
  const auto png_palette = extract_indexed_png_palette(src);
  if (png_palette && !png_palette->empty()) {
    indices = indexed_path(src, *png_palette, param.format, param.color0_transparent, slots, new_palette);
  } else {
    bool reserved = false;
    indices = quantised_path(src.rgba, param.format, param.color0_transparent, slots, fallback_rgb,
                             new_palette, reserved, reduction);
    if (diffusion == ErrorDiffusion::floyd_steinberg) {
      Bytes pal_bytes = palette_rgb_to_bytes(new_palette, slots);
      // Diffused against the colours as stored, so the RGB555 rounding is spread too.
      const DitherTarget target{param.format, parse_palette_rgb(pal_bytes), reserved};
      return TextureUpdate{dither_to_texels(src.rgba, target, tex.tex_len), std::move(pal_bytes), reduction};
    }
  }
  return TextureUpdate{texel_bytes(indices, src.rgba, param.format, tex.tex_len),
                       palette_rgb_to_bytes(new_palette, slots), reduction};
}

}  // namespace quibor
