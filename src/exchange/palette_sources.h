#pragma once
// Where the import with a new palette takes its palette from: the PNG's own palette, or a
// median-cut quantisation of the image.
#include <cstdint>
#include <optional>
#include <vector>

#include "codec/image.h"
#include "exchange/png_io.h"

namespace quibor {

// A paletted image: at most the colours asked for, every index below the entry count.
struct QuantizedImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> palette_values;  // flat r, g, b
  std::vector<std::uint8_t> indices;         // width * height
};

// The PNG's palette, at most 256 entries in order; nothing when the PNG is not paletted or has
// no palette values.
std::optional<PaletteRgb> extract_indexed_png_palette(const SourceImage& src_img);

// An RGB image of img: pixels of alpha exactly 0 become fallback_rgb, others keep r, g, b.
RgbImage build_rgb_source_for_quantize(const RgbaImage& img, RgbTriple fallback_rgb = {});

// Where the entries of a palette that had to lose colours lie: anywhere, or on the colours an
// RGB555 word holds, so that storing the palette in a texture moves no entry off its pixels.
enum class EntryGrid { rgb888, rgb555 };

// Median cut of img to at most num_colors (1..256) colours, no dithering; fully transparent
// pixels count as fallback_rgb, but take an entry of their own only when every colour fits.
// When the colours do not fit, the entries are RGB555 colours (EntryGrid::rgb555).
// Entries are ordered by how many visible pixels (alpha above 0) use them, most first; one that
// no visible pixel uses comes last. A pixel's index depends on its colour alone. Deterministic.
QuantizedImage adaptive_quantize_image(const RgbaImage& img, int num_colors, RgbTriple fallback_rgb = {});

// The quantiser itself, over an RGB image. `seen` marks the pixels that count (empty: all);
// the others take the nearest entry, and one of their own only when every colour fits.
// Entries are ordered by how many counted pixels use them, most first, ties in the order the
// colours were first met (or the boxes made). `grid` places the entries when colours must go;
// when every colour fits, the entries are the image's own colours.
QuantizedImage median_cut_quantize(const RgbImage& img, int num_colors, const std::vector<bool>& seen = {},
                                   EntryGrid grid = EntryGrid::rgb888);

// The most frequent colour among pixels of alpha exactly alpha_value, the first met winning a
// tie; fallback_rgb when none matches.
RgbTriple most_common_rgb_for_alpha(const RgbaImage& img, std::uint8_t alpha_value = 0,
                                    RgbTriple fallback_rgb = {});

}  // namespace quibor
