// Import with a new palette as a function on values: which palette, which index per pixel, and
// which bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "codec/rgb555.h"
#include "exchange/texture_import.h"
#include "support/archive_builder.h"
#include "support/image_helpers.h"

namespace quibor::testing {
namespace {

constexpr std::uint32_t SIDE = 8;
constexpr std::size_t PIXELS = SIDE * SIDE;

TextureRecord record(TextureFormat format, bool color0_transparent, std::uint32_t pal_len,
                     std::uint32_t tex_len, Bytes pal_data = {}, std::uint32_t side = SIDE) {
  TextureRecord tex;
  tex.tex_param = make_tex_param(format, side, side, color0_transparent);
  tex.tex_len = tex_len;
  tex.pal_len = pal_len;
  tex.pal_data = std::move(pal_data);
  tex.pal_data_original = tex.pal_data;
  return tex;
}

std::uint32_t packed_len(TextureFormat format, std::size_t pixels = PIXELS) {
  switch (format) {
    case TextureFormat::pltt4:
      return static_cast<std::uint32_t>(pixels / 4);
    case TextureFormat::pltt16:
      return static_cast<std::uint32_t>(pixels / 2);
    default:
      return static_cast<std::uint32_t>(pixels);
  }
}

// A paletted PNG as decoded: the palette, one index per pixel, and alpha per pixel (tRNS).
SourceImage indexed_source(const PaletteRgb& palette, const std::vector<std::uint8_t>& indices,
                           const std::vector<std::uint8_t>& alphas = {}) {
  SourceImage src;
  src.width = src.height = SIDE;
  src.color_type = PNG_COLOR_PALETTE;
  for (const RgbTriple& c : palette) src.palette_values.insert(src.palette_values.end(), {c.r, c.g, c.b});
  src.indices = indices;
  src.rgba = painted_image(SIDE, SIDE, [&](std::uint32_t x, std::uint32_t y) {
    const std::size_t i = y * SIDE + x;
    const RgbTriple c = indices[i] < palette.size() ? palette[indices[i]] : RgbTriple{};
    return Rgba{c.r, c.g, c.b, alphas.empty() ? std::uint8_t{255} : alphas[i]};
  });
  return src;
}

SourceImage truecolour_source(const std::vector<Rgba>& pixels, std::uint32_t side = SIDE) {
  SourceImage src;
  src.width = src.height = side;
  src.color_type = PNG_COLOR_RGBA;
  src.rgba =
      painted_image(side, side, [&](std::uint32_t x, std::uint32_t y) { return pixels[y * side + x]; });
  return src;
}

// The texel indices back out of packed bytes (PLTT) or out of A3I5 / A5I3 bytes.
std::vector<std::uint32_t> indices_of(const Bytes& texels, TextureFormat format,
                                      std::size_t pixels = PIXELS) {
  std::vector<std::uint32_t> out;
  const int bpp = format == TextureFormat::pltt4 ? 2 : format == TextureFormat::pltt16 ? 4 : 8;
  const unsigned index_mask = format == TextureFormat::a3i5   ? 31u
                              : format == TextureFormat::a5i3 ? 7u
                                                              : (1u << bpp) - 1;
  for (std::size_t n = 0; n < pixels; ++n) {
    const std::size_t bit = n * static_cast<std::size_t>(bpp);
    out.push_back((texels[bit / 8] >> (bit % 8)) & index_mask);
  }
  return out;
}

std::vector<std::uint8_t> cycle(std::size_t period) {
  std::vector<std::uint8_t> v(PIXELS);
  for (std::size_t i = 0; i < PIXELS; ++i) v[i] = static_cast<std::uint8_t>(i % period);
  return v;
}

PaletteRgb distinct_palette(std::size_t n) {
  PaletteRgb p;
  for (std::size_t i = 0; i < n; ++i) {
    p.push_back({static_cast<std::uint8_t>(i * 16), static_cast<std::uint8_t>(255 - i * 8),
                 static_cast<std::uint8_t>(i * 3)});
  }
  return p;
}

// ---- the indexed path --------------------------------------------------------------------------

struct IndexedCase {
  std::string name;
  TextureFormat format;
  bool color0_transparent;
  std::uint32_t pal_len;
  PaletteRgb png_palette;
  std::vector<std::uint8_t> png_indices;
  std::vector<std::uint8_t> alphas;  // empty: all opaque
  PaletteRgb expected_palette;       // before RGB555; missing entries are black
  std::vector<std::uint32_t> expected_indices;
};

std::vector<IndexedCase> indexed_cases() {
  std::vector<IndexedCase> cases;
  {
    IndexedCase c{"PNG palette shorter than the slots: the other slots are black",
                  TextureFormat::pltt16,
                  false,
                  32,
                  distinct_palette(4),
                  cycle(4),
                  {},
                  distinct_palette(4),
                  {}};
    c.expected_indices.assign(c.png_indices.begin(), c.png_indices.end());
    cases.push_back(c);
  }
  {
    // Four slots; PNG entries 4 and 5 lie out of range and go by their own colour to the
    // nearest of the four, slot 0 included.
    PaletteRgb png = {{0, 0, 0}, {100, 0, 0}, {0, 100, 0}, {0, 0, 100}, {95, 5, 0}, {3, 3, 3}};
    IndexedCase c{"PNG palette longer than the slots: out-of-range indices take the nearest slot",
                  TextureFormat::pltt4,
                  false,
                  8,
                  png,
                  cycle(6),
                  {},
                  PaletteRgb(png.begin(), png.begin() + 4),
                  {}};
    for (std::size_t i = 0; i < PIXELS; ++i)
      c.expected_indices.push_back(std::vector<std::uint32_t>{0, 1, 2, 3, 1, 0}[i % 6]);
    cases.push_back(c);
  }
  {
    // Pixel i has PNG index i % 4 and is clear when i % 3 == 0.
    std::vector<std::uint8_t> alphas(PIXELS);
    for (std::size_t i = 0; i < PIXELS; ++i) alphas[i] = i % 3 == 0 ? 0 : 255;
    IndexedCase flag{"PLTT with the colour-0 flag: clear pixels take index 0",
                     TextureFormat::pltt16,
                     true,
                     32,
                     distinct_palette(4),
                     cycle(4),
                     alphas,
                     distinct_palette(4),
                     {}};
    for (std::size_t i = 0; i < PIXELS; ++i)
      flag.expected_indices.push_back(i % 3 == 0 ? 0u : static_cast<std::uint32_t>(i % 4));
    cases.push_back(flag);

    IndexedCase no_flag = flag;
    no_flag.name = "PLTT without the flag: clear pixels keep their PNG index";
    no_flag.color0_transparent = false;
    no_flag.expected_indices.assign(no_flag.png_indices.begin(), no_flag.png_indices.end());
    cases.push_back(no_flag);

    for (TextureFormat f : {TextureFormat::a3i5, TextureFormat::a5i3}) {
      IndexedCase alpha_formats = no_flag;
      alpha_formats.name = "A3I5 and A5I3 ignore the flag: clear pixels keep their PNG index";
      alpha_formats.format = f;
      alpha_formats.color0_transparent = true;
      cases.push_back(alpha_formats);
    }
  }
  {
    // Eight slots; entry 8 lies one step from entry 5, entry 9 is entry 2's colour.
    PaletteRgb png = distinct_palette(10);
    png[8] = {static_cast<std::uint8_t>(png[5].r + 1), png[5].g, png[5].b};
    png[9] = png[2];
    IndexedCase c{"A5I3 with 8 slots: indices 8 and 9 go to the slot nearest their colour",
                  TextureFormat::a5i3,
                  false,
                  16,
                  png,
                  cycle(10),
                  {},
                  PaletteRgb(png.begin(), png.begin() + 8),
                  {}};
    for (std::size_t i = 0; i < PIXELS; ++i) {
      c.expected_indices.push_back(std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5, 6, 7, 5, 2}[i % 10]);
    }
    cases.push_back(c);
  }
  return cases;
}

TEST(ImportIndexedPath, TakesThePngPaletteAndItsIndices) {
  for (const IndexedCase& c : indexed_cases()) {
    SCOPED_TRACE(c.name + " (" + get_format_name(static_cast<int>(c.format)) + ")");
    const TextureRecord tex = record(c.format, c.color0_transparent, c.pal_len, packed_len(c.format));
    const auto update =
        import_paletted_with_new_palette(indexed_source(c.png_palette, c.png_indices, c.alphas), tex);
    ASSERT_TRUE(update);
    ASSERT_TRUE(update->pal_data);
    EXPECT_EQ(*update->pal_data, palette_rgb_to_bytes(c.expected_palette, c.pal_len / 2));
    EXPECT_EQ(indices_of(update->texel_bytes, c.format), c.expected_indices);
  }
}

TEST(ImportIndexedPath, MissingIndicesCountAsOutOfRangeAndGoByColour) {
  SourceImage src = indexed_source(distinct_palette(4), cycle(4));
  src.indices.clear();
  const auto update = import_paletted_with_new_palette(src, record(TextureFormat::pltt16, false, 32, 32));
  ASSERT_TRUE(update);
  const std::vector<std::uint8_t> colours_by_index = cycle(4);
  EXPECT_EQ(indices_of(update->texel_bytes, TextureFormat::pltt16),
            std::vector<std::uint32_t>(colours_by_index.begin(), colours_by_index.end()));
}

// ---- the alpha fields of A3I5 and A5I3 ---------------------------------------------------------

TEST(ImportAlphaFormats, AlphaRoundsToTheNearestFieldValueOnEveryPath) {
  struct Case {
    TextureFormat format;
    std::vector<std::uint8_t> alphas;
    std::vector<unsigned> fields;
  };
  const std::vector<Case> cases = {
      {TextureFormat::a3i5, {0, 18, 19, 54, 55, 128, 236, 237, 255}, {0, 0, 1, 1, 2, 4, 6, 7, 7}},
      {TextureFormat::a5i3, {0, 4, 5, 12, 13, 128, 250, 251, 255}, {0, 0, 1, 1, 2, 16, 30, 31, 31}},
  };
  for (const Case& c : cases) {
    const int shift = c.format == TextureFormat::a3i5 ? 5 : 3;
    std::vector<std::uint8_t> alphas(PIXELS, 255);
    std::copy(c.alphas.begin(), c.alphas.end(), alphas.begin());
    std::vector<Rgba> pixels(PIXELS);
    for (std::size_t i = 0; i < PIXELS; ++i) pixels[i] = {200, 10, 10, alphas[i]};
    const TextureRecord tex = record(c.format, true, 64, PIXELS);
    const auto indexed = import_paletted_with_new_palette(
        indexed_source({{200, 10, 10}}, std::vector<std::uint8_t>(PIXELS, 0), alphas), tex);
    const auto quantised = import_paletted_with_new_palette(truecolour_source(pixels), tex);
    for (std::size_t i = 0; i < c.alphas.size(); ++i) {
      EXPECT_EQ(indexed->texel_bytes[i] >> shift, c.fields[i]) << "indexed, alpha " << int{c.alphas[i]};
      EXPECT_EQ(quantised->texel_bytes[i] >> shift, c.fields[i]) << "quantised, alpha " << int{c.alphas[i]};
    }
  }
}

// ---- the quantised path ------------------------------------------------------------------------

constexpr Rgba CLEAR_RED{255, 0, 0, 0};
constexpr Rgba CLEAR_BLUE{0, 0, 255, 0};
const RgbTriple FALLBACK = rgb555_to_rgb(0x2108);  // (66, 66, 66): entry 0 of the current palette
const Bytes CURRENT_PALETTE = {0x08, 0x21};

Rgba opaque(std::size_t k) {
  return {static_cast<std::uint8_t>(20 + k * 7), static_cast<std::uint8_t>(200 - k * 5),
          static_cast<std::uint8_t>(k * 11), 255};
}
RgbTriple rgb(Rgba p) {
  return {p.r, p.g, p.b};
}

// Clear pixels first (red, red, blue), then opaque colours 0..colours-1 in order (all distinct:
// 7 is odd), then the last opaque colour repeated. Our quantiser keeps fewer colours than asked for exactly,
// in the order first met: quantised colour 0 is the fallback, 1.. the opaque colours.
std::vector<Rgba> clear_then_opaque(std::size_t colours, std::size_t pixels = PIXELS) {
  std::vector<Rgba> px = {CLEAR_RED, CLEAR_RED, CLEAR_BLUE};
  for (std::size_t k = 0; k < colours; ++k) px.push_back(opaque(k));
  px.resize(pixels, opaque(colours - 1));
  return px;
}

TEST(ImportQuantisedPath, SlotZeroHoldsTheCommonClearColourAndTheLastQuantisedColourFindsAVisibleSlot) {
  // 15 opaque colours plus the fallback: the quantiser gives 16 colours for 16 slots; slot 0
  // is red, slots 1..15 quantised colours 0..14, and colour 15 has no slot. That colour is
  // opaque red, whose exact match is slot 0: the search must pass over slot 0.
  constexpr RgbTriple RED{255, 0, 0};
  std::vector<Rgba> px = clear_then_opaque(14, 17);
  px.resize(PIXELS, {RED.r, RED.g, RED.b, 255});
  const TextureRecord tex =
      record(TextureFormat::pltt16, true, 32, packed_len(TextureFormat::pltt16), CURRENT_PALETTE);
  const auto update = import_paletted_with_new_palette(truecolour_source(px), tex);
  ASSERT_TRUE(update);

  PaletteRgb palette = {RED, FALLBACK};
  for (std::size_t k = 0; k < 14; ++k) palette.push_back(rgb(opaque(k)));
  EXPECT_EQ(*update->pal_data, palette_rgb_to_bytes(palette, 16));

  const std::vector<std::uint32_t> got = indices_of(update->texel_bytes, TextureFormat::pltt16);
  EXPECT_EQ(std::vector<std::uint32_t>(got.begin(), got.begin() + 3), (std::vector<std::uint32_t>{0, 0, 0}));
  for (std::size_t k = 0; k < 13; ++k) EXPECT_EQ(got[3 + k], k + 2) << "opaque " << k;
  const auto nearest_visible =
      static_cast<std::uint32_t>(find_closest_palette_index_excluding_zero(RED, palette));
  EXPECT_GE(nearest_visible, 1u);
  for (std::size_t i = 17; i < PIXELS; ++i) ASSERT_EQ(got[i], nearest_visible) << "pixel " << i;
}

TEST(ImportQuantisedPath, AlphaFormatsClampTheOverflowToTheLastSlot) {
  // 31 opaque colours plus the fallback: 32 quantised colours for 32 slots with slot 0 kept;
  // quantised colours 30 and 31 (opaque 29 and 30) both land in slot 31.
  for (TextureFormat f : {TextureFormat::a3i5, TextureFormat::a5i3}) {
    const std::uint32_t slots = f == TextureFormat::a3i5 ? 32 : 8;
    const std::size_t colours = slots - 1;
    const TextureRecord tex = record(f, true, 2 * slots, PIXELS, CURRENT_PALETTE);
    const auto update = import_paletted_with_new_palette(truecolour_source(clear_then_opaque(colours)), tex);
    ASSERT_TRUE(update);
    const std::vector<std::uint32_t> got = indices_of(update->texel_bytes, f);
    const unsigned mask = f == TextureFormat::a3i5 ? 31 : 7;
    for (std::size_t i = 0; i < 3; ++i)
      EXPECT_EQ(update->texel_bytes[i], 0) << "clear pixels: index 0, alpha 0";
    for (std::size_t k = 0; k + 1 < colours; ++k)
      EXPECT_EQ(got[3 + k], std::min<std::size_t>(k + 2, slots - 1) & mask);
    EXPECT_EQ(got[3 + colours - 1], (slots - 1) & mask);
    EXPECT_EQ(got[3 + colours - 2], (slots - 1) & mask);
  }
}

TEST(ImportQuantisedPath, NoSlotIsKeptWithoutTheFlagWithoutClearPixelsOrWithOneSlot) {
  // Opaque colours first, then clear pixels of assorted colours: they enter the quantisation as
  // the fallback, which is quantised colour 3.
  std::vector<Rgba> px = {opaque(0), opaque(1), opaque(2)};
  for (std::size_t i = 3; i < PIXELS; ++i) px.push_back(i % 2 ? CLEAR_RED : CLEAR_BLUE);
  std::vector<Rgba> opaque_only = px;
  for (std::size_t i = 3; i < PIXELS; ++i) opaque_only[i] = {FALLBACK.r, FALLBACK.g, FALLBACK.b, 255};
  const PaletteRgb quantised = {rgb(opaque(0)), rgb(opaque(1)), rgb(opaque(2)), FALLBACK};
  std::vector<std::uint32_t> expected = {0, 1, 2};
  expected.resize(PIXELS, 3);

  struct Case {
    std::string name;
    bool flag;
    const std::vector<Rgba>& pixels;
  };
  for (const Case& c : {Case{"no flag", false, px}, Case{"flag but no clear pixel", true, opaque_only}}) {
    SCOPED_TRACE(c.name);
    const TextureRecord tex =
        record(TextureFormat::pltt16, c.flag, 32, packed_len(TextureFormat::pltt16), CURRENT_PALETTE);
    const auto update = import_paletted_with_new_palette(truecolour_source(c.pixels), tex);
    ASSERT_TRUE(update);
    EXPECT_EQ(*update->pal_data, palette_rgb_to_bytes(quantised, 16));
    EXPECT_EQ(indices_of(update->texel_bytes, TextureFormat::pltt16), expected);
  }

  const TextureRecord one_slot =
      record(TextureFormat::pltt4, true, 3, packed_len(TextureFormat::pltt4), CURRENT_PALETTE);
  const auto update = import_paletted_with_new_palette(truecolour_source(px), one_slot);
  ASSERT_TRUE(update);
  EXPECT_EQ(update->pal_data->size(), 2u);
  EXPECT_EQ(update->texel_bytes, Bytes(packed_len(TextureFormat::pltt4), 0));
}

TEST(ImportQuantisedPath, IndexPastTheFormatsWidthIsCutWhenPacked) {
  // PLTT256 with 512 slots and slot 0 kept: quantised colour 255 goes to slot 256, stored as 0.
  constexpr std::uint32_t side = 32;
  const std::vector<Rgba> px = clear_then_opaque(255, side * side);
  const TextureRecord tex = record(TextureFormat::pltt256, true, 1024, side * side, CURRENT_PALETTE, side);
  const auto update = import_paletted_with_new_palette(truecolour_source(px, side), tex);
  ASSERT_TRUE(update);
  EXPECT_EQ(update->pal_data->size(), 1024u);
  EXPECT_EQ(update->texel_bytes[3], 2);          // opaque 0: quantised colour 1, slot 2
  EXPECT_EQ(update->texel_bytes[3 + 253], 255);  // opaque 253: slot 255
  EXPECT_EQ(update->texel_bytes[3 + 254], 0);    // opaque 254: slot 256
}

// ---- palette length and texel length -----------------------------------------------------------

TEST(ImportSizes, PaletteLengthDecidesTheSlotsAndTexLenTheBytes) {
  const SourceImage src = indexed_source(distinct_palette(4), cycle(4));
  for (std::uint32_t pal_len : {0u, 1u}) {
    EXPECT_FALSE(import_paletted_with_new_palette(src, record(TextureFormat::pltt16, false, pal_len, 32)))
        << "pal_len " << pal_len;
  }
  const auto odd = import_paletted_with_new_palette(src, record(TextureFormat::pltt16, false, 33, 32));
  ASSERT_TRUE(odd);
  EXPECT_EQ(odd->pal_data->size(), 32u);

  const Bytes packed =
      import_paletted_with_new_palette(src, record(TextureFormat::pltt16, false, 32, 32))->texel_bytes;
  ASSERT_EQ(packed.size(), 32u);
  const Bytes longer =
      import_paletted_with_new_palette(src, record(TextureFormat::pltt16, false, 32, 40))->texel_bytes;
  EXPECT_EQ(longer, [&] {
    Bytes b = packed;
    b.resize(40, 0);
    return b;
  }());
  const Bytes shorter =
      import_paletted_with_new_palette(src, record(TextureFormat::pltt16, false, 32, 10))->texel_bytes;
  EXPECT_EQ(shorter, Bytes(packed.begin(), packed.begin() + 10));
}

TEST(ImportSizes, HugePaletteLengthIsRefusedWithASentenceInsteadOfAllocated) {
  const SourceImage src = indexed_source(distinct_palette(4), cycle(4));
  try {
    import_paletted_with_new_palette(src, record(TextureFormat::pltt16, false, 0xFFFFFFFF, 32));
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()),
              "The texture's palette length (4294967295 bytes) is too large to import into.");
  }
}

}  // namespace
}  // namespace quibor::testing
