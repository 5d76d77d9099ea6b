#include "exchange/indexed_layout.h"

#include <algorithm>
#include <array>
#include <vector>

#include "codec/rgb555.h"
#include "codec/texel_codec.h"

namespace quibor {
namespace {

using Entry = std::array<std::uint8_t, 4>;
constexpr Entry CLEAR_BLACK{0, 0, 0, 0};

// The shape of a paletted format's layout.
struct Layout {
  TextureFormat format;
  std::size_t range;  // slots a texel index reaches
  std::size_t steps;  // alpha steps of A3I5 / A5I3; 1 for PLTT
  std::size_t drawn;  // slots the decoder draws (the palette's whole words)
  bool clear0;        // PLTT entry 0 drawn clear
};

Layout layout_of(const TextureRecord& tex, ByteView pal_data) {
  const TexParam p = parse_tex_param(tex.tex_param);
  const int bits = index_bits(p.format);
  const std::size_t steps = packs_indices(p.format) ? 1 : std::size_t{1} << (8 - bits);
  return {p.format, std::size_t{1} << bits, steps, std::min<std::size_t>(pal_data.size(), tex.pal_len) / 2,
          color0_clear(p)};
}

RgbTriple slot_colour(ByteView pal_data, std::size_t slot) {
  return rgb555_to_rgb(read_u16le(pal_data, 2 * slot));
}

// The alpha the decoder gives slot `slot` at step `step`; 0 for a slot it does not draw.
int layout_alpha(const Layout& l, std::size_t slot, std::size_t step) {
  if (slot >= l.drawn) return 0;
  if (l.steps == 1) return slot == 0 && l.clear0 ? 0 : 255;
  return widen_alpha(l.format, static_cast<int>(step));
}

// Texel i's slot and step, or nothing past the end of the texel data.
std::optional<std::pair<std::size_t, std::size_t>> texel_at(const Layout& l, ByteView tex, std::size_t i) {
  if (l.steps == 1) {
    const std::size_t bits = bits_per_texel(l.format);
    const std::size_t bit = i * bits;
    if (bit / 8 >= tex.size()) return std::nullopt;
    return std::pair{static_cast<std::size_t>((tex[bit / 8] >> (bit % 8)) & (l.range - 1)), std::size_t{0}};
  }
  if (i >= tex.size()) return std::nullopt;
  return std::pair{static_cast<std::size_t>(tex[i] & (l.range - 1)),
                   static_cast<std::size_t>(tex[i] >> index_bits(l.format))};
}

}  // namespace

std::optional<IndexedImage> indexed_export_image(ByteView tex_data, ByteView pal_data,
                                                 const TextureRecord& tex) {
  const TexParam p = parse_tex_param(tex.tex_param);
  if (!is_paletted(p.format)) return std::nullopt;
  const Layout l = layout_of(tex, pal_data);
  const std::size_t n = static_cast<std::size_t>(p.width) * p.height;
  IndexedImage out;
  out.width = p.width;
  out.height = p.height;
  out.bit_depth = l.steps == 1 ? static_cast<int>(bits_per_texel(p.format)) : 8;
  out.indices.resize(n);

  std::size_t entries = l.steps == 1 ? std::min(l.drawn, l.range) : l.range * l.steps;
  std::vector<bool> missing(n, false);
  bool any_missing = false;
  for (std::size_t i = 0; i < n; ++i) {
    const auto texel = texel_at(l, tex_data, i);
    if (!texel) {
      missing[i] = any_missing = true;
      continue;
    }
    const std::size_t e = texel->second * l.range + texel->first;
    out.indices[i] = static_cast<std::uint8_t>(e);
    entries = std::max(entries, e + 1);
  }
  for (std::size_t e = 0; e < entries; ++e) {
    const std::size_t slot = e % l.range;
    const auto alpha = static_cast<std::uint8_t>(layout_alpha(l, slot, e / l.range));
    if (slot >= l.drawn) {
      out.palette.push_back(CLEAR_BLACK);
    } else {
      const RgbTriple c = slot_colour(pal_data, slot);
      out.palette.push_back({c.r, c.g, c.b, alpha});
    }
  }
  if (any_missing) {
    // Pixels past the texel data are clear black: an entry of that colour, or one more.
    auto it = std::find(out.palette.begin(), out.palette.end(), CLEAR_BLACK);
    if (it == out.palette.end()) {
      if (out.palette.size() >= (std::size_t{1} << out.bit_depth)) return std::nullopt;
      out.palette.push_back(CLEAR_BLACK);
      it = out.palette.end() - 1;
    }
    const auto clear = static_cast<std::uint8_t>(it - out.palette.begin());
    for (std::size_t i = 0; i < n; ++i) {
      if (missing[i]) out.indices[i] = clear;
    }
  }
  if (out.palette.empty()) out.palette.push_back(CLEAR_BLACK);  // a PLTE holds one entry at least
  return out;
}

std::optional<LayoutTexels> read_indexed_layout(const SourceImage& src, const TextureRecord& tex,
                                                ByteView pal_data, ByteView current_texels) {
  const TexParam p = parse_tex_param(tex.tex_param);
  const std::size_t n = static_cast<std::size_t>(p.width) * p.height;
  if (!is_paletted(p.format) || !src.paletted() || src.width != p.width || src.height != p.height ||
      src.indices.size() != n || tex.pal_len / 2 == 0) {
    return std::nullopt;
  }
  check_texel_length(tex.tex_len);
  const Layout l = layout_of(tex, pal_data);
  const std::size_t entries = src.palette_values.size() / 3;
  const auto entry_alpha = [&src](std::size_t e) {
    return e < src.palette_alphas.size() ? src.palette_alphas[e] : std::uint8_t{0xff};
  };
  const auto entry_colour = [&src](std::size_t e) {
    return RgbTriple{src.palette_values[3 * e], src.palette_values[3 * e + 1], src.palette_values[3 * e + 2]};
  };

  std::vector<RgbTriple> shown(l.range);  // the colour visible pixels give a slot
  std::vector<bool> is_shown(l.range, false);
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t e = src.indices[i];
    if (e >= entries || e >= l.range * l.steps) return std::nullopt;
    const std::size_t slot = e % l.range;
    const int alpha = layout_alpha(l, slot, e / l.range);
    if (entry_alpha(e) != alpha) return std::nullopt;
    if (alpha == 0) continue;
    const RgbTriple c = entry_colour(e);
    if (is_shown[slot] && shown[slot] != c) return std::nullopt;
    shown[slot] = c;
    is_shown[slot] = true;
  }

  LayoutTexels out{Bytes(current_texels.begin(), current_texels.end()),
                   Bytes(pal_data.begin(), pal_data.end())};
  const std::size_t slots = std::min<std::size_t>(tex.pal_len / 2, l.range);
  for (std::size_t slot = 0; slot < slots; ++slot) {
    RgbTriple colour = shown[slot];
    bool have = slot < l.drawn && is_shown[slot];
    if (!have) {
      // A slot no visible pixel uses takes the colour its copies all agree on; a slot the
      // archive cuts short, the colour of the copies that are not the layout's clear black.
      std::size_t copies = 0;
      bool agree = true;
      for (std::size_t e = slot; e < entries && e < l.range * l.steps; e += l.range) {
        if (slot >= l.drawn && entry_alpha(e) == 0) continue;
        const RgbTriple c = entry_colour(e);
        agree = agree && (copies == 0 || c == colour);
        colour = c;
        ++copies;
      }
      have = copies > 0 && agree;
    }
    if (!have) continue;
    if (slot >= l.drawn) {
      out.pal_data.resize(std::max(out.pal_data.size(), 2 * slot + 2), 0);
    } else if (slot_colour(pal_data, slot) == colour) {
      continue;  // its bytes stay, bit 15 too
    }
    const int word = c8_to_c5(colour.r) | c8_to_c5(colour.g) << 5 | c8_to_c5(colour.b) << 10;
    out.pal_data[2 * slot] = static_cast<std::uint8_t>(word & 0xFF);
    out.pal_data[2 * slot + 1] = static_cast<std::uint8_t>(word >> 8);
  }

  // Texels past the image keep their bytes; the image's own are written in place.
  Bytes& texels = out.texel_bytes;
  texels.resize(tex.tex_len, 0);
  const std::size_t bits = bits_per_texel(p.format);
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t e = src.indices[i];
    if (l.steps == 1) {
      const std::size_t bit = i * bits;
      if (bit / 8 >= texels.size()) break;
      const auto mask = static_cast<std::uint8_t>(((1u << bits) - 1) << (bit % 8));
      texels[bit / 8] = static_cast<std::uint8_t>((texels[bit / 8] & ~mask) | (e << (bit % 8)));
    } else {
      if (i >= texels.size()) break;
      texels[i] = alpha_index_texel(p.format, static_cast<int>(e / l.range), e % l.range);
    }
  }
  return out;
}

}  // namespace quibor
