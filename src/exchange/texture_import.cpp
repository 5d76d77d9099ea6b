#include "exchange/texture_import.h"

#include <algorithm>
#include <string>
#include <vector>

#include "codec/rgb555.h"
#include "codec/texel_codec.h"
#include "exchange/indexed_layout.h"
#include "exchange/palette_sources.h"

namespace quibor {
namespace {

// A palette this long has no real texture behind it; refusing it keeps a hostile header from
// making the import allocate gigabytes.
constexpr std::uint64_t MAX_IMPORT_PALETTE_BYTES = 16ull << 20;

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

// Why the PNG's own indices would lose a colour it shows; nothing when they keep every one.
std::optional<IndexedFallback> indices_lose_colours(const SourceImage& src, TextureFormat format,
                                                    bool transparent_color0, std::size_t slots) {
  const std::size_t reach = std::min(slots, index_range(format));
  const bool zero_clear = transparent_color0 && packs_indices(format);
  const IndexedFallback why{src.palette_values.size() / 3, reach, false};
  bool entry_zero = false;
  for (std::size_t i = 0; i < src.rgba.pixels.size() / 4; ++i) {
    if (alpha_at(src.rgba, i) == 0) continue;
    const std::size_t s = i < src.indices.size() ? src.indices[i] : reach;
    if (s >= reach) return why;
    entry_zero = entry_zero || (zero_clear && s == 0);
  }
  if (entry_zero) return IndexedFallback{why.entries, why.palette_slots, true};
  return std::nullopt;
}

bool has_clear_pixel(const RgbaImage& rgba) {
  for (std::size_t i = 0; i < rgba.pixels.size() / 4; ++i) {
    if (alpha_at(rgba, i) == 0) return true;
  }
  return false;
}

std::size_t visible_color_count(const RgbaImage& rgba) {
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
  const std::size_t image_colors = visible_color_count(rgba);
  // A PLTT texel of index 0 is drawn clear whatever the image says, so an opaque image must not
  // have a colour there either. A3I5 and A5I3 keep transparency in the alpha field: there slot
  // 0 goes to the clear pixels only while the visible colours leave it free.
  reserve = transparent_color0 && slots > 1 &&
            (packs_indices(format) || (has_clear_pixel(rgba) && image_colors < reachable));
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

  if (image_colors > room) {
    reduction = PaletteReduction{slots, first, image_colors,
                                 static_cast<std::size_t>(std::count(kept.begin(), kept.end(), true))};
  }
  return indices;
}

// ---- the texture's own palette -----------------------------------------------------------------

// The palette index texel i holds in `texels`; nothing where the texels end first.
std::optional<std::uint32_t> old_index(ByteView texels, TextureFormat f, std::size_t i) {
  const auto bits = static_cast<std::size_t>(bits_per_texel(f));
  const std::size_t bit = i * bits;
  if (bit / 8 >= texels.size()) return std::nullopt;
  return static_cast<std::uint32_t>((texels[bit / 8] >> (bit % 8)) & ((1u << index_bits(f)) - 1));
}

struct StableInput {
  TextureFormat format;
  bool transparent_color0;
  std::size_t slots;
  bool exact_only;  // every visible pixel must lie exactly on a palette colour and an alpha step
};

// The texture's palette with the colours the image adds in slots that no visible pixel's
// colour holds any more, and the index of every pixel; nothing when the new colours do not fit.
// A visible pixel keeps its old index while that slot still holds its colour, else takes the
// lowest slot that does, so slots holding one colour twice keep their pixels apart.
std::optional<std::vector<std::uint32_t>> stable_path(const RgbaImage& rgba, ByteView pal_data,
                                                      ByteView texels, const StableInput& in,
                                                      Bytes& new_pal_data) {
  const TextureFormat f = in.format;
  const bool alpha_field = has_alpha_field(f);
  // Written whole, as a median-cut palette would be; slots past a palette area that the archive
  // cuts short are written black, but only the slots it holds take colours.
  new_pal_data.assign(pal_data.begin(), pal_data.begin() + static_cast<std::ptrdiff_t>(
                                                               std::min(pal_data.size(), 2 * in.slots)));
  new_pal_data.resize(2 * in.slots, 0);
  const std::size_t reach = std::min({in.slots, pal_data.size() / 2, index_range(f)});
  if (reach == 0) return std::nullopt;
  std::vector<std::uint16_t> words(reach);
  for (std::size_t s = 0; s < reach; ++s) words[s] = read_u16le(new_pal_data, 2 * s) & RGB555_COLOR_BITS;

  // As the median-cut path: a PLTT index 0 is drawn clear, so it is for clear pixels only.
  const bool clear_slot0 = in.transparent_color0 && in.slots > 1 && packs_indices(f);
  const std::size_t first = clear_slot0 ? 1 : 0;
  const std::size_t n = rgba.pixels.size() / 4;
  constexpr std::uint32_t NONE = 0xFFFFFFFF;
  std::vector<std::uint32_t> indices(n, NONE);
  std::vector<std::uint16_t> wanted(n, 0);  // the word a visible pixel needs
  std::vector<bool> shown(1u << 15, false);
  bool any_clear = false;
  for (std::size_t i = 0; i < n; ++i) {
    const int a = alpha_at(rgba, i);
    const auto old = old_index(texels, f, i);
    const bool visible = alpha_field ? narrow_alpha(f, a) > 0 : a > 0 || !clear_slot0;
    if (!visible) {
      any_clear = true;
      // An A3I5 / A5I3 texel of alpha 0 shows nothing whatever its index: the old one stays.
      indices[i] = alpha_field ? old.value_or(0) : 0;
      continue;
    }
    // A clear pixel that the texture cannot show clear stands in colour 0, as when quantised.
    const RgbTriple c = a > 0 || alpha_field ? rgb_at(rgba, i) : rgb555_to_rgb(words[0]);
    const std::uint16_t w = rgb555_word(c);
    if (in.exact_only &&
        (rgb555_to_rgb(w) != c || (alpha_field && widen_alpha(f, narrow_alpha(f, a)) != a))) {
      return std::nullopt;
    }
    wanted[i] = w;
    shown[w] = true;
    if (old && *old >= first && *old < reach && words[*old] == w) indices[i] = *old;
  }

  // The lowest slot of each colour; slots whose colour nobody shows take the new colours.
  std::vector<std::uint32_t> slot_of(1u << 15, NONE);
  std::vector<std::size_t> free_slots;
  for (std::size_t s = reach; s-- > first;) slot_of[words[s]] = static_cast<std::uint32_t>(s);
  for (std::size_t s = first; s < reach; ++s) {
    if (!shown[words[s]]) free_slots.push_back(s);
  }
  // A3I5 / A5I3 keep slot 0 for the clear pixels while the visible colours leave it free.
  if (in.transparent_color0 && alpha_field && any_clear && !free_slots.empty() && free_slots.front() == 0) {
    std::rotate(free_slots.begin(), free_slots.begin() + 1, free_slots.end());
  }
  std::size_t taken = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (indices[i] != NONE) continue;
    std::uint32_t& slot = slot_of[wanted[i]];
    if (slot == NONE) {
      if (taken == free_slots.size()) return std::nullopt;
      slot = static_cast<std::uint32_t>(free_slots[taken++]);
      new_pal_data[2 * slot] = static_cast<std::uint8_t>(wanted[i] & 0xFF);
      new_pal_data[2 * slot + 1] = static_cast<std::uint8_t>(wanted[i] >> 8);
    }
    indices[i] = slot;
  }
  return indices;
}

Bytes texel_bytes(const std::vector<std::uint32_t>& indices, const RgbaImage& rgba, TextureFormat format,
                  std::uint32_t tex_len) {
  Bytes out;
  if (packs_indices(format)) {
    out = pack_indices(indices, static_cast<int>(bits_per_texel(format)));
  } else {
    out.resize(indices.size());
    for (std::size_t i = 0; i < indices.size(); ++i)
      out[i] = alpha_index_texel(format, narrow_alpha(format, alpha_at(rgba, i)), indices[i]);
  }
  out.resize(tex_len, 0);
  return out;
}

}  // namespace

Outcome<TextureUpdate> import_paletted_with_new_palette(const SourceImage& src, const TextureRecord& tex,
                                                        ByteView current_texels, ErrorDiffusion diffusion) {
  const TexParam param = parse_tex_param(tex.tex_param);
  const std::size_t slots = tex.pal_len / 2;
  if (slots == 0) return Refusal{RefusalKind::no_palette, param.width, param.height, param.format};
  if (2 * static_cast<std::uint64_t>(slots) > MAX_IMPORT_PALETTE_BYTES) {
    throw Failure("The texture's palette length (" + std::to_string(tex.pal_len) +
                  " bytes) is too large to import into.");
  }
  if (auto refusal = check_encoder_input(src.rgba, param, tex.tex_len)) return *refusal;
  const PaletteRgb current = parse_palette_rgb(tex.pal_data);
  const RgbTriple fallback_rgb = current.empty() ? RgbTriple{} : current[0];

  PaletteRgb new_palette;
  std::vector<std::uint32_t> indices;
  std::optional<PaletteReduction> reduction;
  if (auto layout = read_indexed_layout(src, tex, tex.pal_data, current_texels)) {
    return TextureUpdate{std::move(layout->texel_bytes), std::move(layout->pal_data), std::nullopt,
                         std::nullopt};
  }
  const auto png_palette = extract_indexed_png_palette(src);
  std::optional<IndexedFallback> by_colours;
  if (png_palette && !png_palette->empty()) {
    by_colours = indices_lose_colours(src, param.format, param.color0_transparent, slots);
  }
  if (png_palette && !png_palette->empty() && !by_colours) {
    indices = indexed_path(src, *png_palette, param.format, param.color0_transparent, slots, new_palette);
  } else {
    const bool dither = diffusion == ErrorDiffusion::floyd_steinberg;
    const StableInput in{param.format, param.color0_transparent, slots, dither};
    Bytes kept_pal_data;
    if (auto kept = stable_path(src.rgba, tex.pal_data, current_texels, in, kept_pal_data)) {
      return TextureUpdate{texel_bytes(*kept, src.rgba, param.format, tex.tex_len), std::move(kept_pal_data),
                           std::nullopt, by_colours};
    }
    bool reserved = false;
    indices = quantised_path(src.rgba, param.format, param.color0_transparent, slots, fallback_rgb,
                             new_palette, reserved, reduction);
    if (dither) {
      Bytes pal_bytes = palette_rgb_to_bytes(new_palette, slots);
      // Diffused against the colours as stored, so the RGB555 rounding is spread too.
      const DitherTarget target{param.format, parse_palette_rgb(pal_bytes), reserved};
      return TextureUpdate{dither_to_texels(src.rgba, target, tex.tex_len), std::move(pal_bytes), reduction,
                           by_colours};
    }
  }
  return TextureUpdate{texel_bytes(indices, src.rgba, param.format, tex.tex_len),
                       palette_rgb_to_bytes(new_palette, slots), reduction, by_colours};
}

}  // namespace quibor
