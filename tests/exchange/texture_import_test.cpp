// Import with a new palette as a function on values: which palette, which index per pixel, and
// which bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "codec/rgb555.h"
#include "codec/texel_codec.h"
#include "exchange/texture_import.h"
#include "support/archive_builder.h"
#include "support/image_helpers.h"

namespace quibor::testing {
namespace {

// Most tests here use this 8x8 size, so the 64 pixels pack into 16 bytes in PLTT4, 32 in PLTT16
// and 64 in the other formats. Literal lengths such as 32 in the calls below rest on it.
constexpr std::uint32_t SIDE = 8;
constexpr std::size_t PIXELS = SIDE * SIDE;

// The lengths are stored as given and are not derived from the data, so a test can pair a
// `pal_len` of 32 with a two-byte palette, or ask for a `tex_len` that the pixels do not fill.
TextureRecord record(TextureFormat format, bool color0_transparent, std::uint32_t pal_len,
                     std::uint32_t tex_len, Bytes pal_data = {}, std::uint32_t side = SIDE) {
  TextureRecord tex;
  tex.tex_param = make_tex_param(format, side, side, color0_transparent);
  tex.tex_len = tex_len;
  tex.pal_len = pal_len;
  tex.pal_data = std::move(pal_data);
  // Copied from the member, not from the parameter, which was emptied by the move on the line
  // before.
  tex.pal_data_original = tex.pal_data;
  return tex;
}

// Byte count of a texture with no padding: four PLTT4 pixels or two PLTT16 pixels share a byte.
// PLTT256, A3I5 and A5I3 take one byte per pixel and fall to the default.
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
  // The decoder's palette is a flat run of bytes, three per entry in the order r, g, b.
  for (const RgbTriple& c : palette) src.palette_values.insert(src.palette_values.end(), {c.r, c.g, c.b});
  src.indices = indices;
  src.rgba = painted_image(SIDE, SIDE, [&](std::uint32_t x, std::uint32_t y) {
    const std::size_t i = y * SIDE + x;
    // An index past the palette's end is drawn black here instead of reading outside the vector.
    const RgbTriple c = indices[i] < palette.size() ? palette[indices[i]] : RgbTriple{};
    return Rgba{c.r, c.g, c.b, alphas.empty() ? std::uint8_t{255} : alphas[i]};
  });
  return src;
}

// With no `indices` and no `palette_values`, and a colour type other than palette, such an image
// can only be imported by its colours. `pixels` is read row by row and must hold at least side *
// side entries.
SourceImage truecolor_source(const std::vector<Rgba>& pixels, std::uint32_t side = SIDE) {
  SourceImage src;
  src.width = src.height = side;
  src.color_type = PNG_COLOR_RGBA;
  src.rgba =
      painted_image(side, side, [&](std::uint32_t x, std::uint32_t y) { return pixels[y * side + x]; });
  return src;
}

// For images that are not SIDE wide: the size comes from the image itself, so the two cannot
// disagree.
SourceImage truecolor_source(const RgbaImage& image) {
  SourceImage src;
  src.width = image.width;
  src.height = image.height;
  src.color_type = PNG_COLOR_RGBA;
  src.rgba = image;
  return src;
}

// The texel indices back out of packed bytes (PLTT) or out of A3I5 / A5I3 bytes.
std::vector<std::uint32_t> indices_of(const Bytes& texels, TextureFormat format,
                                      std::size_t pixels = PIXELS) {
  std::vector<std::uint32_t> out;
  // A3I5 and A5I3 count as 8 bits per texel because each has its own byte. Their index is the low
  // 5 or 3 bits, and the mask below drops the alpha above it, so a test of indices says nothing
  // about alpha.
  const int bpp = format == TextureFormat::pltt4 ? 2 : format == TextureFormat::pltt16 ? 4 : 8;
  const unsigned index_mask = format == TextureFormat::a3i5   ? 31u
                              : format == TextureFormat::a5i3 ? 7u
                                                              : (1u << bpp) - 1;
  // The first pixel sits in the lowest bits of a byte. PLTT16 pixel 5 starts at bit 20, which is
  // byte 2 shifted right by 4, its high half. No length is checked, so `texels` must cover all
  // `pixels`.
  for (std::size_t n = 0; n < pixels; ++n) {
    const std::size_t bit = n * static_cast<std::size_t>(bpp);
    out.push_back((texels[bit / 8] >> (bit % 8)) & index_mask);
  }
  return out;
}

// One index per pixel, counting up and starting over: cycle(4) gives 0, 1, 2, 3, 0, 1 and so on
// over the 64 pixels.
std::vector<std::uint8_t> cycle(std::size_t period) {
  std::vector<std::uint8_t> v(PIXELS);
  for (std::size_t i = 0; i < PIXELS; ++i) v[i] = static_cast<std::uint8_t>(i % period);
  return v;
}

// Green falls by 8 per entry, a whole 5-bit step, so neighbouring entries remain different colours
// in RGB555. Entry 0 is (0, 255, 0) and entry 3 is (48, 231, 9).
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
  // In bytes, two per slot, so 32 stands for 16 slots.
  std::uint32_t pal_len;
  PaletteRgb png_palette;
  std::vector<std::uint8_t> png_indices;
  std::vector<std::uint8_t> alphas;  // empty: all opaque
  PaletteRgb expected_palette;       // before RGB555; missing entries are black
  // One per pixel, with the alpha bits of A3I5 and A5I3 left out.
  std::vector<std::uint32_t> expected_indices;
};

// The later cases are copies of earlier ones with one or two fields changed, so a difference in
// the expected indices comes from the format or the flag and not from another image.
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
    // Assigned as a range because the PNG indices are bytes while the expected ones are 32-bit
    // values.
    c.expected_indices.assign(c.png_indices.begin(), c.png_indices.end());
    cases.push_back(c);
  }
  {
    // Pixel i has PNG index i % 4 and is clear when i % 3 == 0, and at index 0 (drawn clear).
    std::vector<std::uint8_t> alphas(PIXELS);
    for (std::size_t i = 0; i < PIXELS; ++i) alphas[i] = i % 3 == 0 || i % 4 == 0 ? 0 : 255;
    IndexedCase flag{"PLTT with the colour-0 flag: clear pixels take index 0",
                     TextureFormat::pltt16,
                     true,
                     32,
                     distinct_palette(4),
                     cycle(4),
                     alphas,
                     distinct_palette(4),
                     {}};
    // Pixel 3 has PNG index 3 but is clear, so it is expected at 0; pixel 5 is opaque and keeps
    // index 1. No opaque pixel has index 0 in this image, so nothing visible lands on the clear
    // slot.
    for (std::size_t i = 0; i < PIXELS; ++i)
      flag.expected_indices.push_back(alphas[i] == 0 ? 0u : static_cast<std::uint32_t>(i % 4));
    cases.push_back(flag);

    // Same image and same alphas as the case above. Only the flag differs, and with it the index
    // of clear pixels such as pixel 3, which now stays at 3.
    IndexedCase no_flag = flag;
    no_flag.name = "PLTT without the flag: clear pixels keep their PNG index";
    no_flag.color0_transparent = false;
    no_flag.expected_indices.assign(no_flag.png_indices.begin(), no_flag.png_indices.end());
    cases.push_back(no_flag);

    // Indices 0 to 3 fit the 5-bit field as well as the 3-bit one, so a single expectation serves
    // both formats.
    for (TextureFormat f : {TextureFormat::a3i5, TextureFormat::a5i3}) {
      IndexedCase alpha_formats = no_flag;
      alpha_formats.name = "A3I5 and A5I3 ignore the flag: clear pixels keep their PNG index";
      alpha_formats.format = f;
      // Set on purpose: the expected indices are still those of the case without the flag, because
      // these formats store clearness in the texel's own alpha bits.
      alpha_formats.color0_transparent = true;
      cases.push_back(alpha_formats);
    }
  }
  return cases;
}

// The record has no palette and the current texels are passed as empty, so the result can only
// come from the PNG. The format is added to the trace because two cases share one name.
TEST(ImportIndexedPath, TakesThePngPaletteAndItsIndices) {
  for (const IndexedCase& c : indexed_cases()) {
    SCOPED_TRACE(c.name + " (" + get_format_name(static_cast<int>(c.format)) + ")");
    const TextureRecord tex = record(c.format, c.color0_transparent, c.pal_len, packed_len(c.format));
    const auto update =
        import_paletted_with_new_palette(indexed_source(c.png_palette, c.png_indices, c.alphas), tex, {});
    ASSERT_TRUE(update);
    ASSERT_TRUE(update->pal_data);
    // The slot count is half of `pal_len`. The helper is asked for that many slots, so four PNG
    // colours are compared as a full 16-slot palette and the black remainder is checked too.
    EXPECT_EQ(*update->pal_data, palette_rgb_to_bytes(c.expected_palette, c.pal_len / 2));
    EXPECT_EQ(indices_of(update->texel_bytes, c.format), c.expected_indices);
  }
}

// With the index list emptied, each pixel has to find its slot by its colour. The four colours are
// distinct, so the only right answer is the index each pixel was painted from.
TEST(ImportIndexedPath, MissingIndicesCountAsOutOfRangeAndGoByColour) {
  SourceImage src = indexed_source(distinct_palette(4), cycle(4));
  src.indices.clear();
  const auto update = import_paletted_with_new_palette(src, record(TextureFormat::pltt16, false, 32, 32), {});
  ASSERT_TRUE(update);
  const std::vector<std::uint8_t> colors_by_index = cycle(4);
  EXPECT_EQ(indices_of(update->texel_bytes, TextureFormat::pltt16),
            std::vector<std::uint32_t>(colors_by_index.begin(), colors_by_index.end()));
}

// ---- the alpha fields of A3I5 and A5I3 ---------------------------------------------------------

TEST(ImportAlphaFormats, AlphaRoundsToTheNearestFieldValueOnEveryPath) {
  // `alphas` and `fields` run in parallel: the alpha at position i must be stored as the field
  // value at position i.
  struct Case {
    TextureFormat format;
    std::vector<std::uint8_t> alphas;
    std::vector<unsigned> fields;
  };
  // The values sit on both sides of each rounding point. For A3I5, 18 * 7 / 255 is 0.49 and gives
  // 0, while 19 gives 0.52 and so 1. For A5I3, 250 * 31 / 255 is 30.4 and gives 30, while 251
  // gives 30.5 and so 31.
  const std::vector<Case> cases = {
      {TextureFormat::a3i5, {0, 18, 19, 54, 55, 128, 236, 237, 255}, {0, 0, 1, 1, 2, 4, 6, 7, 7}},
      {TextureFormat::a5i3, {0, 4, 5, 12, 13, 128, 250, 251, 255}, {0, 0, 1, 1, 2, 16, 30, 31, 31}},
  };
  for (const Case& c : cases) {
    // Width of the index field below the alpha: shifting a texel byte right by it leaves only the
    // alpha field.
    const int shift = c.format == TextureFormat::a3i5 ? 5 : 3;
    // Just the first nine pixels carry the alphas under test; the rest are opaque filler to make
    // up the 64 pixels.
    std::vector<std::uint8_t> alphas(PIXELS, 255);
    std::copy(c.alphas.begin(), c.alphas.end(), alphas.begin());
    std::vector<Rgba> pixels(PIXELS);
    // One colour throughout, so choosing a palette is trivial and only the alpha varies from pixel
    // to pixel.
    for (std::size_t i = 0; i < PIXELS; ++i) pixels[i] = {200, 10, 10, alphas[i]};
    const TextureRecord tex = record(c.format, true, 64, PIXELS);
    const auto indexed = import_paletted_with_new_palette(
        indexed_source({{200, 10, 10}}, std::vector<std::uint8_t>(PIXELS, 0), alphas), tex, {});
    const auto quantised = import_paletted_with_new_palette(truecolor_source(pixels), tex, {});
    for (std::size_t i = 0; i < c.alphas.size(); ++i) {
      // The braces turn the alpha into an int; a std::uint8_t would be printed as a character.
      EXPECT_EQ(indexed->texel_bytes[i] >> shift, c.fields[i]) << "indexed, alpha " << int{c.alphas[i]};
      EXPECT_EQ(quantised->texel_bytes[i] >> shift, c.fields[i]) << "quantised, alpha " << int{c.alphas[i]};
    }
  }
}

// ---- the quantised path ------------------------------------------------------------------------

constexpr Rgba CLEAR_RED{255, 0, 0, 0};
// Alpha is 0 in both clear colours, so their RGB is never seen. Having two of them lets a test
// tell which hidden colour ends up in the palette.
constexpr Rgba CLEAR_BLUE{0, 0, 255, 0};
const RgbTriple FALLBACK = rgb555_to_rgb(0x2108);  // (66, 66, 66): entry 0 of the current palette
// One RGB555 word with its low byte first, 0x2108, and so a single slot. It is shorter than the
// `pal_len` the tests pair it with: they need it only for entry 0.
const Bytes CURRENT_PALETTE = {0x08, 0x21};

// A visible test colour for each k, for example (20, 200, 0) for 0 and (41, 185, 33) for 3.
// Channels wrap at 256 when k is large: red is 2 at k = 34.
Rgba opaque(std::size_t k) {
  return {static_cast<std::uint8_t>(20 + k * 7), static_cast<std::uint8_t>(200 - k * 5),
          static_cast<std::uint8_t>(k * 11), 255};
}
RgbTriple rgb(Rgba p) {
  return {p.r, p.g, p.b};
}

// For PLTT formats this is also the width of the index, so 1 << packed_bits(f) is the number of
// slots it can reach. In A3I5 and A5I3 the 8 bits include alpha and that sum does not hold; ask
// `packs` first.
std::uint32_t packed_bits(TextureFormat f) {
  return f == TextureFormat::pltt4 ? 2 : f == TextureFormat::pltt16 ? 4 : 8;
}

// True where a texel is nothing but an index, so clearness can only come from index 0 and the
// flag. A3I5 and A5I3 carry alpha in each texel.
bool packs(TextureFormat f) {
  return f == TextureFormat::pltt4 || f == TextureFormat::pltt16 || f == TextureFormat::pltt256;
}

// The decoded texture after an update, as the preview would show it.
RgbaImage decoded(const TextureRecord& tex, const TextureUpdate& update) {
  // The size, format, flag and lengths come from the record, while the palette and texels come
  // from the update. The update must therefore hold a palette, and callers check the update itself
  // first.
  auto image =
      decode_to_image(update.texel_bytes, *update.pal_data, tex.tex_param, tex.tex_len, tex.pal_len, 0);
  // EXPECT and not ASSERT, because a fatal gtest assertion returns without a value and cannot be
  // used in a function that returns one.
  EXPECT_TRUE(image);
  return image ? *image : RgbaImage{};
}

// Visible pixels of `image` (alpha above 0) that `back` shows clear or in another colour than
// their own rounded to RGB555, with the first of them named.
::testing::AssertionResult keeps_visible_colors(const RgbaImage& image, const RgbaImage& back) {
  // Both images must have the same size, since one index walks them together. `first` means
  // something only once `lost` is above 0.
  std::size_t lost = 0, first = 0;
  for (std::size_t i = 0; i < image.pixels.size() / 4; ++i) {
    const std::uint8_t* want = image.pixels.data() + 4 * i;
    const std::uint8_t* got = back.pixels.data() + 4 * i;
    // The hidden RGB of a clear pixel may change freely, and so may its alpha as far as this check
    // goes.
    if (want[3] == 0) continue;
    bool same = got[3] != 0;
    // The stored palette has 5 bits per channel, so the wanted value takes the same trip down to 5
    // bits and back before the comparison. An exact match with the 8-bit original would fail for
    // colours that were imported as well as the format allows.
    for (int c = 0; c < 3; ++c) same = same && got[c] == c5_to_c8(c8_to_c5(want[c]));
    // `lost` is raised only when the pixel differs, and its old value is 0 just once, so `first`
    // keeps the earliest lost pixel.
    if (!same && lost++ == 0) first = i;
  }
  if (lost == 0) return ::testing::AssertionSuccess();
  const std::uint8_t* w = image.pixels.data() + 4 * first;
  const std::uint8_t* g = back.pixels.data() + 4 * first;
  return ::testing::AssertionFailure()
         << lost << " visible pixels lost their colour; first pixel " << first << ": "
         << Rgba{w[0], w[1], w[2], w[3]} << " came back " << Rgba{g[0], g[1], g[2], g[3]};
}

// A texture as a game might hold it: colour 0 flagged transparent, white in slot 0 (so the
// import's stand-in for clear pixels is a colour no visible pixel has), `visible` distinct
// colours in slots 1.., used unevenly; every fifth pixel clear, starting at pixel 0 or 1.
struct GameTexture {
  TextureRecord tex;
  Bytes texels;
};

// Gives a 16x16 texture whose palette and texels agree. `visible` must be at least 1 and at most
// slots - 1, and `slots` at most 32, because a slot number is used directly as a 5-bit colour
// channel.
GameTexture game_texture(TextureFormat format, std::uint32_t slots, std::uint32_t visible, bool first_clear) {
  constexpr std::uint32_t side = 16;
  PaletteRgb palette = {{255, 255, 255}};
  // Red is the slot number and green is 31 minus it, so no two slots are alike and none is white.
  // Slot 1 has the channels 1, 30 and 7.
  for (std::uint32_t s = 1; s < slots; ++s) {
    palette.push_back(
        rgb555_to_rgb(static_cast<std::uint16_t>(s | ((31 - s) << 5) | (((s * 7) % 32) << 10))));
  }
  std::vector<std::uint32_t> indices;
  Bytes alpha_bytes;
  // Counts visible pixels only, so clear pixels do not disturb the pattern of colours or of faint
  // pixels.
  std::uint32_t seen = 0;
  for (std::uint32_t i = 0; i < side * side; ++i) {
    if (i % 5 == (first_clear ? 0u : 1u)) {
      indices.push_back(0);
      alpha_bytes.push_back(0);
      continue;
    }
    // The remainder runs over one and a half times the colours and the excess folds back to the
    // start, so the first colours occur twice as often. With 3 visible colours the run is 0, 1, 2,
    // 0; with 1 it is always 0.
    std::uint32_t c = seen % (visible + visible / 2);
    if (c >= visible) c -= visible;
    indices.push_back(1 + c);
    // The fourth visible pixel and each seventh after it is partly transparent. The counter goes
    // up here, after the colour was chosen from its old value.
    const bool faint = seen++ % 7 == 3;
    // Alpha goes above the index: times 32 puts it over 5 index bits, times 8 over 3. A full
    // field, 7 or 31, is opaque. PLTT formats pass through the second branch as well, but their
    // bytes are dropped below in favour of the packed indices.
    if (format == TextureFormat::a3i5) {
      alpha_bytes.push_back(static_cast<std::uint8_t>((faint ? 3 : 7) * 32 + 1 + c));
    } else {
      alpha_bytes.push_back(static_cast<std::uint8_t>((faint ? 12 : 31) * 8 + 1 + c));
    }
  }
  GameTexture out;
  out.texels = packs(format) ? pack_indices(indices, static_cast<int>(packed_bits(format))) : alpha_bytes;
  out.tex = record(format, true, 2 * slots, static_cast<std::uint32_t>(out.texels.size()),
                   palette_rgb_to_bytes(palette, slots), side);
  return out;
}

struct UserEdit {
  std::string name;
  // Changes the image in place. It is given a fresh copy of the export each time, so edits do not
  // add up.
  std::function<void(RgbaImage&)> apply;
};

std::vector<UserEdit> user_edits() {
  return {
      {"clear pixels' RGB set to black",
       [](RgbaImage& img) {
         for (std::size_t i = 0; i < img.pixels.size(); i += 4) {
           // Alpha stays 0 and only the three hidden bytes are cleared, as an image editor may do
           // on saving. `i` is a byte offset, four per pixel.
           if (img.pixels[i + 3] == 0) std::fill_n(img.pixels.begin() + static_cast<std::ptrdiff_t>(i), 3, 0);
         }
       }},
      {"one visible pixel painted with another visible colour",
       [](RgbaImage& img) {
         // The image size serves as "no visible pixel found yet", since no pixel can start there.
         std::size_t first = img.pixels.size();
         for (std::size_t i = 0; i < img.pixels.size(); i += 4) {
           if (img.pixels[i + 3] == 0) continue;
           if (first == img.pixels.size()) {
             first = i;
           } else if (!std::equal(img.pixels.begin() + static_cast<std::ptrdiff_t>(i),
                                  img.pixels.begin() + static_cast<std::ptrdiff_t>(i + 3),
                                  img.pixels.begin() + static_cast<std::ptrdiff_t>(first))) {
             // The first visible pixel takes the RGB of the next one that differs from it and
             // keeps its own alpha. If the image shows just one visible colour, as with two slots,
             // the loop ends and nothing is changed.
             std::copy_n(img.pixels.begin() + static_cast<std::ptrdiff_t>(i), 3,
                         img.pixels.begin() + static_cast<std::ptrdiff_t>(first));
             return;
           }
         }
       }},
      {"one alpha lowered by 1",
       [](RgbaImage& img) {
         for (std::size_t i = 0; i < img.pixels.size(); i += 4) {
           if (img.pixels[i + 3] == 0) continue;
           // The pixel is known to be above 0, so this cannot wrap round to 255. The first visible
           // pixel of the fixture is opaque and becomes 254, which is still visible.
           --img.pixels[i + 3];
           return;
         }
       }},
  };
}

// Exports a texture, edits it slightly and imports it again as truecolour. Each edit leaves no
// more visible colours than before, so none may be lost and no reduction may be reported.
TEST(ImportQuantisedPath, ExportEditAndImportKeepEveryVisibleColourThatFits) {
  struct Case {
    TextureFormat format;
    std::uint32_t slots;
  };
  // slots - 1 visible colours each, the one slot left being kept for the clear pixels.
  const std::vector<Case> cases = {{TextureFormat::pltt4, 4}, {TextureFormat::pltt16, 16},
                                   {TextureFormat::a3i5, 32}, {TextureFormat::a3i5, 4},
                                   {TextureFormat::a5i3, 8},  {TextureFormat::a5i3, 2}};
  for (const Case& c : cases) {
    for (bool first_clear : {true, false}) {
      // All slots but 0 are in use here, so an import that spent one more slot on clear pixels
      // than the one set aside would have to drop a visible colour.
      const GameTexture game = game_texture(c.format, c.slots, c.slots - 1, first_clear);
      auto exported = decode_to_image(game.texels, game.tex.pal_data, game.tex.tex_param, game.tex.tex_len,
                                      game.tex.pal_len, 0);
      ASSERT_TRUE(exported);
      for (const UserEdit& edit : user_edits()) {
        SCOPED_TRACE(get_format_name(static_cast<int>(c.format)) + " of " + std::to_string(c.slots) +
                     " slots, first pixel " + (first_clear ? "clear" : "opaque") + ", " + edit.name);
        RgbaImage image = *exported;
        edit.apply(image);
        // The current texels are passed along with the record, so the import can compare the
        // edited image with what the texture shows now.
        const auto update = import_paletted_with_new_palette(truecolor_source(image), game.tex, game.texels);
        ASSERT_TRUE(update);
        EXPECT_TRUE(keeps_visible_colors(image, decoded(game.tex, *update)));
        EXPECT_FALSE(update->reduction);
      }
    }
  }
}

TEST(ImportQuantisedPath, OpaqueImagesIntoFlaggedPlttTexturesKeepEveryPixelOpaque) {
  constexpr std::uint32_t side = 32;
  // A fixed seed and plain arithmetic give the same picture on every run and platform. The top
  // byte is used because the low bits of such a generator repeat after a few steps.
  std::uint32_t state = 7;
  const auto noise = [&state] {
    state = state * 1664525u + 1013904223u;
    return static_cast<std::uint8_t>(state >> 24);
  };
  const RgbaImage photo = painted_image(side, side, [&](std::uint32_t x, std::uint32_t y) {
    // The two noise() calls run in a fixed order, because the elements of a braced list are
    // evaluated from left to right. Red may pass 255 at the right edge and wrap, which does no
    // harm in a noisy picture.
    return Rgba{static_cast<std::uint8_t>(x * 8 + noise() % 16), static_cast<std::uint8_t>(y * 8), noise(),
                255};
  });
  for (TextureFormat f : {TextureFormat::pltt4, TextureFormat::pltt16, TextureFormat::pltt256}) {
    const std::uint32_t slots = 1u << packed_bits(f);
    // With the flag, slot 0 is not available to opaque pixels. slots - 1 colours just fit, `slots`
    // colours are one too many, and 0 selects the photo.
    for (std::uint32_t colors : {slots - 1, slots, 0u}) {
      SCOPED_TRACE(get_format_name(static_cast<int>(f)) +
                   (colors ? ", " + std::to_string(colors) + " colours" : std::string(", photo-like")));
      const RgbaImage image =
          colors == 0 ? photo : painted_image(side, side, [&](std::uint32_t x, std::uint32_t y) {
            return opaque((y * side + x) % colors);
          });
      const TextureRecord tex =
          record(f, true, 2 * slots, side * side * packed_bits(f) / 8, CURRENT_PALETTE, side);
      const auto update = import_paletted_with_new_palette(truecolor_source(image), tex, {});
      ASSERT_TRUE(update);
      const RgbaImage back = decoded(tex, *update);
      std::size_t clear = 0;
      // Starts at byte 3, the alpha of pixel 0, and steps from alpha to alpha. One opaque pixel
      // sent to index 0 would already be counted.
      for (std::size_t i = 3; i < back.pixels.size(); i += 4) clear += back.pixels[i] == 0 ? 1 : 0;
      EXPECT_EQ(clear, 0u);
      if (colors == slots - 1) {
        EXPECT_TRUE(keeps_visible_colors(image, back));
      }
      // A reduction must be reported exactly when the colours do not fit, so a full palette alone
      // is no reason for one.
      EXPECT_EQ(update->reduction.has_value(), colors != slots - 1);
    }
  }
}

TEST(ImportQuantisedPath, SlotZeroHoldsTheCommonClearColourAndVisibleColoursFollowMostUsedFirst) {
  // Clear red, red, blue; then opaque colour k painted k + 1 times for k = 0..3; then clear red.
  // Slot 0 is red, then opaque 3, 2, 1, 0, and last the fallback that no visible pixel uses.
  std::vector<Rgba> px = {CLEAR_RED, CLEAR_RED, CLEAR_BLUE};
  // Using colour k for k + 1 pixels gives each a different count, so ordering by use has one
  // possible result and no ties.
  for (std::size_t k = 0; k < 4; ++k) px.insert(px.end(), k + 1, opaque(k));
  // The 3 clear and 10 opaque pixels are followed by 51 more clear red ones, which makes red the
  // commonest hidden colour by far.
  px.resize(PIXELS, CLEAR_RED);
  const TextureRecord tex =
      record(TextureFormat::pltt16, true, 32, packed_len(TextureFormat::pltt16), CURRENT_PALETTE);
  const auto update = import_paletted_with_new_palette(truecolor_source(px), tex, {});
  ASSERT_TRUE(update);
  EXPECT_EQ(*update->pal_data,
            palette_rgb_to_bytes(
                {{255, 0, 0}, rgb(opaque(3)), rgb(opaque(2)), rgb(opaque(1)), rgb(opaque(0)), FALLBACK}, 16));
  // The lone pixel of opaque(0) gets index 4 and the four of opaque(3) get index 1, the reverse of
  // the painting order. Pixel 2 was clear blue and still shares index 0 with the red ones.
  std::vector<std::uint32_t> expected = {0, 0, 0, 4, 3, 3, 2, 2, 2, 1, 1, 1, 1};
  expected.resize(PIXELS, 0);
  EXPECT_EQ(indices_of(update->texel_bytes, TextureFormat::pltt16), expected);
}

TEST(ImportQuantisedPath, MoreColoursThanSlotsStayWithinTheSlotsAndAreReported) {
  // A 32x32 image of 992 opaque colours and 32 clear pixels, into each format with the flag.
  constexpr std::uint32_t side = 32;
  // Red and green alone differ for every x and y, so the 992 pixels off the diagonal are 992
  // different colours. Blue wraps at 256, which does not affect that.
  const RgbaImage image = painted_image(side, side, [](std::uint32_t x, std::uint32_t y) {
    return x == y ? CLEAR_RED
                  : Rgba{static_cast<std::uint8_t>(x * 8), static_cast<std::uint8_t>(y * 8),
                         static_cast<std::uint8_t>(x * y), 255};
  });
  struct Case {
    TextureFormat format;
    std::uint32_t slots;
    std::uint32_t reserved;  // A3I5 and A5I3 need slot 0 for visible colours
    std::uint32_t reach;     // slots the texel index reaches
  };
  // PLTT16 and PLTT256 get twice the slots their index can address, which separates the slots a
  // palette has from the slots a texel can use.
  for (const Case& c : {Case{TextureFormat::pltt4, 4, 1, 4}, Case{TextureFormat::pltt16, 32, 1, 16},
                        Case{TextureFormat::pltt256, 512, 1, 256}, Case{TextureFormat::a3i5, 32, 0, 32},
                        Case{TextureFormat::a5i3, 8, 0, 8}}) {
    SCOPED_TRACE(get_format_name(static_cast<int>(c.format)) + " of " + std::to_string(c.slots) + " slots");
    const std::uint32_t tex_len = packs(c.format) ? side * side * packed_bits(c.format) / 8 : side * side;
    const TextureRecord tex = record(c.format, true, 2 * c.slots, tex_len, CURRENT_PALETTE, side);
    const auto update = import_paletted_with_new_palette(truecolor_source(image), tex, {});
    ASSERT_TRUE(update);
    const std::vector<std::uint32_t> got = indices_of(update->texel_bytes, c.format, side * side);
    for (std::uint32_t i = 0; i < side * side; ++i) {
      // The diagonal in row order: pixel (n, n) is number n * 33 in an image 32 wide.
      if (i % (side + 1) == 0) {
        // Where nothing is reserved, a clear pixel may have any index, because its alpha bits hide
        // it.
        if (c.reserved) {
          EXPECT_EQ(got[i], 0u) << "clear pixel " << i;
        }
      } else {
        // An opaque pixel at index 0 of a flagged PLTT texture would turn clear. The check is
        // fatal so that a wrong result stops at its first pixel instead of printing up to 992
        // failures.
        ASSERT_GE(got[i], c.reserved) << "pixel " << i;
      }
    }
    // Slots the index cannot reach stay black.
    const PaletteRgb palette = parse_palette_rgb(*update->pal_data);
    for (std::size_t s = c.reach; s < palette.size(); ++s) ASSERT_EQ(palette[s], RgbTriple{}) << "slot " << s;
    ASSERT_TRUE(update->reduction);
    // Counts all slots of the palette, even unreachable ones: 32 for PLTT16 here, while the kept
    // colours below are 16 - 1 = 15.
    EXPECT_EQ(update->reduction->palette_slots, c.slots);
    EXPECT_EQ(update->reduction->reserved, c.reserved);
    EXPECT_EQ(update->reduction->image_colors, 992u);
    EXPECT_EQ(update->reduction->kept_colors, c.reach - c.reserved);
  }
}

TEST(ImportQuantisedPath, NoSlotIsKeptWithoutTheFlagOrTheNeedOrWithOneSlot) {
  // Opaque colours first, then clear pixels of assorted colours: they enter the quantisation as
  // the fallback, which no visible pixel uses and so comes last.
  std::vector<Rgba> px = {opaque(0), opaque(1), opaque(2)};
  // Odd pixels are clear red and even ones clear blue, so keeping their own hidden colours would
  // take two slots where the expected palette has one.
  for (std::size_t i = 3; i < PIXELS; ++i) px.push_back(i % 2 ? CLEAR_RED : CLEAR_BLUE);
  std::vector<std::uint32_t> expected = {0, 1, 2};
  // All 61 clear pixels share index 3. Although they outnumber the others, their colour stands
  // after the three visible ones, each of which is used once.
  expected.resize(PIXELS, 3);
  {
    SCOPED_TRACE("PLTT16 without the flag");
    const TextureRecord tex =
        record(TextureFormat::pltt16, false, 32, packed_len(TextureFormat::pltt16), CURRENT_PALETTE);
    const auto update = import_paletted_with_new_palette(truecolor_source(px), tex, {});
    ASSERT_TRUE(update);
    // Without the flag slot 0 is an ordinary slot, so the first visible colour goes there and
    // neither hidden colour appears.
    EXPECT_EQ(*update->pal_data,
              palette_rgb_to_bytes({rgb(opaque(0)), rgb(opaque(1)), rgb(opaque(2)), FALLBACK}, 16));
    EXPECT_EQ(indices_of(update->texel_bytes, TextureFormat::pltt16), expected);
  }
  {
    SCOPED_TRACE("A3I5 with the flag but no clear pixel");
    std::vector<Rgba> opaque_only = px;
    for (std::size_t i = 3; i < PIXELS; ++i) opaque_only[i] = {FALLBACK.r, FALLBACK.g, FALLBACK.b, 255};
    const TextureRecord tex = record(TextureFormat::a3i5, true, 64, PIXELS, CURRENT_PALETTE);
    const auto update = import_paletted_with_new_palette(truecolor_source(opaque_only), tex, {});
    ASSERT_TRUE(update);
    EXPECT_EQ(*update->pal_data,
              palette_rgb_to_bytes({FALLBACK, rgb(opaque(0)), rgb(opaque(1)), rgb(opaque(2))}, 32));
    std::vector<std::uint32_t> fallback_first = {1, 2, 3};
    fallback_first.resize(PIXELS, 0);
    EXPECT_EQ(indices_of(update->texel_bytes, TextureFormat::a3i5), fallback_first);
  }
  {
    SCOPED_TRACE("A5I3 with the flag whose visible colours fill every slot");
    std::vector<Rgba> full = {CLEAR_RED};
    // Eight colours for the eight slots of a 16-byte palette. The clear pixel needs no slot of its
    // own, since A5I3 can hide it with alpha 0 at any index.
    for (std::size_t i = 1; i < PIXELS; ++i) full.push_back(opaque(i % 8));
    const TextureRecord tex = record(TextureFormat::a5i3, true, 16, PIXELS, CURRENT_PALETTE);
    const auto update = import_paletted_with_new_palette(truecolor_source(full), tex, {});
    ASSERT_TRUE(update);
    EXPECT_FALSE(update->reduction);
    EXPECT_TRUE(keeps_visible_colors(truecolor_source(full).rgba, decoded(tex, *update)));
    EXPECT_EQ(update->texel_bytes[0] >> 3, 0) << "the clear pixel keeps alpha 0";
  }

  // Three bytes hold one whole slot. Keeping it for clear pixels would leave none for colours, so
  // everything goes to index 0: a two-byte palette and texels that are all zero.
  const TextureRecord one_slot =
      record(TextureFormat::pltt4, true, 3, packed_len(TextureFormat::pltt4), CURRENT_PALETTE);
  const auto update = import_paletted_with_new_palette(truecolor_source(px), one_slot, {});
  ASSERT_TRUE(update);
  EXPECT_EQ(update->pal_data->size(), 2u);
  EXPECT_EQ(update->texel_bytes, Bytes(packed_len(TextureFormat::pltt4), 0));
}

// ---- the texture's own palette on the median-cut path ----------------------------------------

// A texture as a game holds it: slot 0 a saturated colour (the clear colour where colour 0 is
// transparent), slots 1.. distinct colours, the last slot used by no texel. Every fifth pixel
// shows slot 0: clear where the flag makes it so, else an ordinary colour.
struct OwnPaletteCase {
  TextureFormat format;
  bool color0_transparent;
  // May be lower than the index can reach, as with the 40 slots of PLTT256.
  std::uint32_t slots;
};

std::string name_of(const OwnPaletteCase& c) {
  return get_format_name(static_cast<int>(c.format)) + (c.color0_transparent ? " with" : " without") +
         " the colour-0 flag";
}

// Each format appears with and without the flag, because the flag decides whether slot 0 of a PLTT
// texture is a colour or clear. With 40 slots, PLTT256 also goes past the 32 values of a 5-bit
// channel.
std::vector<OwnPaletteCase> own_palette_cases() {
  std::vector<OwnPaletteCase> cases;
  for (bool flag : {true, false}) {
    cases.push_back({TextureFormat::pltt4, flag, 4});
    cases.push_back({TextureFormat::pltt16, flag, 16});
    cases.push_back({TextureFormat::pltt256, flag, 40});
    cases.push_back({TextureFormat::a3i5, flag, 32});
    cases.push_back({TextureFormat::a5i3, flag, 8});
  }
  return cases;
}

// Distinct for every slot used here. Red and green repeat after 32 slots, but blue follows a cycle
// of 29: slots 1 and 33 share red 5 and green 30 while blue is 3 and 12. Only slot 31 also has
// green 0, and its red is 27, so magenta stays unique to slot 0.
std::uint16_t slot_word(std::uint32_t s) {
  return s == 0 ? std::uint16_t{0x7C1F}  // magenta
                : static_cast<std::uint16_t>((s * 5 % 32) | ((31 - s % 32) << 5) | ((s * 3 % 29) << 10));
}

// Gives palette and texels that agree, with exactly one slot, the last, that no texel uses.
// `first_shown` must stay below slots - 2 + 1, so that at least one slot is left to show.
GameTexture own_palette_texture(const OwnPaletteCase& c, std::uint32_t first_shown = 1) {
  Bytes pal;
  for (std::uint32_t s = 0; s < c.slots; ++s) {
    pal.push_back(static_cast<std::uint8_t>(slot_word(s) & 0xFF));
    pal.push_back(static_cast<std::uint8_t>(slot_word(s) >> 8));
  }
  const std::uint32_t shown = c.slots - 1 - first_shown;  // slots first_shown .. slots - 2
  std::vector<std::uint32_t> indices(PIXELS);
  Bytes alpha_bytes(PIXELS);
  for (std::uint32_t i = 0, v = 0; i < PIXELS; ++i) {
    // `v` moves on only at pixels that are not a fifth one. With 16 slots, pixels 0 to 7 get the
    // indices 0, 1, 2, 3, 4, 0, 5, 6.
    indices[i] = i % 5 == 0 ? 0 : first_shown + v++ % shown;
    // 0 is clear, 1 opaque and 2 faint. Without the flag the pixels of slot 0 are visible like the
    // others, and some of them are faint, such as pixel 10.
    const unsigned step = i % 5 == 0 && c.color0_transparent ? 0 : i % 7 == 3 ? 2 : 1;
    // Opaque becomes the full field, 7 or 31; faint becomes 2 in A3I5 and 12 in A5I3. A faint A3I5
    // pixel at index 4 is 2 * 32 + 4 = 68. PLTT textures do not use these bytes.
    alpha_bytes[i] = c.format == TextureFormat::a3i5
                         ? static_cast<std::uint8_t>((step == 1 ? 7 : step) * 32 + indices[i])
                         : static_cast<std::uint8_t>((step == 1 ? 31 : step * 6) * 8 + indices[i]);
  }
  GameTexture out;
  out.texels = packs(c.format) ? pack_indices(indices, static_cast<int>(packed_bits(c.format))) : alpha_bytes;
  out.tex =
      record(c.format, c.color0_transparent, 2 * c.slots, static_cast<std::uint32_t>(out.texels.size()), pal);
  return out;
}

// What a user would get to edit: the texture decoded with its own palette, with clear pixels at
// alpha 0.
RgbaImage exported(const GameTexture& game) {
  auto image = decode_to_image(game.texels, game.tex.pal_data, game.tex.tex_param, game.tex.tex_len,
                               game.tex.pal_len, 0);
  EXPECT_TRUE(image);
  return image ? *image : RgbaImage{};
}

// The pixels whose texel bits (index, and alpha for A3I5 and A5I3) differ.
std::vector<std::size_t> changed_texels(const Bytes& before, const Bytes& after, TextureFormat format) {
  // A3I5 and A5I3 are compared as whole bytes, so a change of alpha alone counts as a changed
  // texel too.
  const std::size_t bits = packs(format) ? packed_bits(format) : 8;
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < PIXELS; ++i) {
    const std::size_t bit = i * bits;
    const unsigned mask = (1u << bits) - 1;
    if (((before[bit / 8] >> (bit % 8)) & mask) != ((after[bit / 8] >> (bit % 8)) & mask)) out.push_back(i);
  }
  return out;
}

// The slots whose two bytes differ.
std::vector<std::size_t> changed_slots(const Bytes& before, const Bytes& after) {
  std::vector<std::size_t> out;
  // Runs to the end of the longer palette, and a slot that only one of them has counts as changed.
  // The size checks come first in the condition and keep the reads inside both. A lone last byte
  // is no slot and is passed over.
  for (std::size_t s = 0; 2 * s + 1 < std::max(before.size(), after.size()); ++s) {
    if (2 * s + 1 >= before.size() || 2 * s + 1 >= after.size() || before[2 * s] != after[2 * s] ||
        before[2 * s + 1] != after[2 * s + 1])
      out.push_back(s);
  }
  return out;
}

// Alpha is left as it was, so a faint pixel stays faint and a clear one stays clear.
void paint(RgbaImage& img, std::size_t i, RgbTriple c) {
  std::copy_n(&c.r, 1, &img.pixels[4 * i]);
  img.pixels[4 * i + 1] = c.g;
  img.pixels[4 * i + 2] = c.b;
}

RgbTriple color_of(const RgbaImage& img, std::size_t i) {
  return {img.pixels[4 * i], img.pixels[4 * i + 1], img.pixels[4 * i + 2]};
}

// None is a multiple of 5, so no flag makes them clear, and the same holds for the pixels to their
// right. Those neighbours are not in the list, so the order of painting does not matter. The list
// must stay ascending, as it is compared directly with the result of `changed_texels`.
const std::vector<std::size_t> PAINTED = {3, 11, 17, 38, 62};  // visible in every fixture

TEST(ImportOwnPalette, PixelsPaintedInColoursShownChangeOnlyTheirTexels) {
  for (const OwnPaletteCase& c : own_palette_cases()) {
    SCOPED_TRACE(name_of(c));
    const GameTexture game = own_palette_texture(c);
    RgbaImage image = exported(game);
    // Each painted pixel takes the colour its right-hand neighbour shows: another slot's.
    for (std::size_t i : PAINTED) paint(image, i, color_of(image, i + 1));
    // The painted image uses only colours the palette already holds, so both settings must give
    // the same exact result.
    for (ErrorDiffusion diffusion : {ErrorDiffusion::off, ErrorDiffusion::floyd_steinberg}) {
      const auto update =
          import_paletted_with_new_palette(truecolor_source(image), game.tex, game.texels, diffusion);
      ASSERT_TRUE(update);
      EXPECT_EQ(*update->pal_data, game.tex.pal_data);
      EXPECT_EQ(changed_texels(game.texels, update->texel_bytes, c.format), PAINTED);
      EXPECT_FALSE(update->reduction);
      // Compares the whole image, so alpha and clear pixels must come back as well as the colours.
      EXPECT_TRUE(images_match(image, decoded(game.tex, *update)));
    }
  }
}

TEST(ImportOwnPalette, ANewColourTakesTheSlotNoPixelShowsAndNothingElseChanges) {
  // Channels 11, 19 and 11, which no slot of these fixtures has. It comes from an RGB555 word, so
  // rounding leaves it unchanged and it can be compared exactly.
  const RgbTriple fresh = rgb555_to_rgb(0x2E6B);
  for (const OwnPaletteCase& c : own_palette_cases()) {
    SCOPED_TRACE(name_of(c));
    const GameTexture game = own_palette_texture(c);
    RgbaImage image = exported(game);
    paint(image, PAINTED[0], fresh);
    // A second pixel in the same new colour must share the slot and not ask for another one.
    paint(image, PAINTED[1], fresh);
    const auto update = import_paletted_with_new_palette(truecolor_source(image), game.tex, game.texels);
    ASSERT_TRUE(update);
    // The expected list names one slot only, so slot 0 must keep its bytes even where just clear
    // pixels use it.
    EXPECT_EQ(changed_slots(game.tex.pal_data, *update->pal_data), std::vector<std::size_t>{c.slots - 1});
    EXPECT_EQ(parse_palette_rgb(*update->pal_data)[c.slots - 1], fresh);
    EXPECT_EQ(changed_texels(game.texels, update->texel_bytes, c.format),
              (std::vector<std::size_t>{PAINTED[0], PAINTED[1]}));
  }
}

TEST(ImportOwnPalette, AnOpaquePixelInTheColourOfAClearSlotZeroTakesAFreeSlot) {
  for (const OwnPaletteCase& c : own_palette_cases()) {
    // Only in flagged PLTT textures does index 0 mean clear. Elsewhere slot 0 can show its colour,
    // and an opaque magenta pixel could simply use it.
    if (!c.color0_transparent || !packs(c.format)) continue;
    SCOPED_TRACE(name_of(c));
    const GameTexture game = own_palette_texture(c);
    RgbaImage image = exported(game);
    const RgbTriple magenta = rgb555_to_rgb(slot_word(0));
    paint(image, PAINTED[0], magenta);
    const auto update = import_paletted_with_new_palette(truecolor_source(image), game.tex, game.texels);
    ASSERT_TRUE(update);
    // Magenta now stands in the palette twice: in slot 0, where it is clear, and in the last slot,
    // where it can be seen.
    EXPECT_EQ(changed_slots(game.tex.pal_data, *update->pal_data), std::vector<std::size_t>{c.slots - 1});
    EXPECT_EQ(parse_palette_rgb(*update->pal_data)[c.slots - 1], magenta);
    EXPECT_TRUE(images_match(image, decoded(game.tex, *update)));  // still opaque
  }
}

TEST(ImportOwnPalette, SlotZeroTakesANewColourOnlyWhereNoRuleKeepsItForClearPixels) {
  // Every slot but 0 shown: the new colour has slot 0 or nothing.
  for (const OwnPaletteCase& c : own_palette_cases()) {
    SCOPED_TRACE(name_of(c));
    GameTexture game = own_palette_texture(c);
    RgbaImage image = exported(game);
    // Slot 0 shown by no visible pixel: its pixels go clear, or (without a way to be clear)
    // take slot 1's colour; the last slot's colour is painted in.
    for (std::size_t i = 0; i < PIXELS; i += 5) {
      if (c.color0_transparent) {
        image.pixels[4 * i + 3] = 0;
      } else {
        // Slot 1's colour is in the palette already, so these pixels leave slot 0 without bringing
        // in a colour.
        paint(image, i, rgb555_to_rgb(slot_word(1)));
      }
    }
    // Takes away the free last slot that the fixture leaves, so that only slot 0 can be in
    // question.
    paint(image, PAINTED[0], rgb555_to_rgb(slot_word(c.slots - 1)));
    // The painted pixels must not be the last users of their old slots. In the 40-slot case, 51
    // visible pixels share 38 slots, and slots 3 and 9, which pixels 3 and 11 had, each occur once
    // more.
    paint(image, PAINTED[1], rgb555_to_rgb(0x2E6B));
    const auto update = import_paletted_with_new_palette(truecolor_source(image), game.tex, game.texels);
    ASSERT_TRUE(update);
    const bool clear_slot0 = c.color0_transparent && packs(c.format);
    if (clear_slot0) {
      // For PLTT4 that makes four visible colours, slots 1 to 3 and the new one, for three usable
      // slots.
      EXPECT_TRUE(update->reduction) << "slot 0 stays clear, so the colours do not fit";
    } else {
      EXPECT_EQ(changed_slots(game.tex.pal_data, *update->pal_data), std::vector<std::size_t>{0});
      EXPECT_TRUE(keeps_visible_colors(image, decoded(game.tex, *update)));
    }
  }
}

TEST(ImportOwnPalette, MoreNewColoursThanFreeSlotsGiveTheMedianCutPalette) {
  for (const OwnPaletteCase& c : own_palette_cases()) {
    SCOPED_TRACE(name_of(c));
    const GameTexture game = own_palette_texture(c);
    // 64 opaque colours, one per pixel, because red and green differ everywhere. That exceeds even
    // the 40 slots of the PLTT256 case.
    const RgbaImage image = painted_image(SIDE, SIDE, [](std::uint32_t x, std::uint32_t y) {
      return Rgba{static_cast<std::uint8_t>(x * 32), static_cast<std::uint8_t>(y * 32),
                  static_cast<std::uint8_t>(x * y * 4), 255};
    });
    // The median-cut path reads slot 0 of the palette (its stand-in for clear pixels) and
    // nothing else of the texture.
    TextureRecord slot0_only = game.tex;
    // Two bytes are slot 0. `pal_len` is not touched, so both imports fill the same number of
    // slots.
    slot0_only.pal_data.resize(2);
    const auto update = import_paletted_with_new_palette(truecolor_source(image), game.tex, game.texels);
    // The reference result: with empty texels and a one-slot palette there is nothing of the
    // texture to reuse.
    const auto today = import_paletted_with_new_palette(truecolor_source(image), slot0_only, {});
    ASSERT_TRUE(update && today);
    EXPECT_EQ(*update->pal_data, *today->pal_data);
    EXPECT_EQ(update->texel_bytes, today->texel_bytes);
    EXPECT_EQ(update->reduction, today->reduction);
    EXPECT_TRUE(update->reduction);
  }
}

TEST(ImportOwnPalette, SlotsHoldingOneColourTwiceKeepTheirPixelsApart) {
  // PLTT16: slots 2 and 5 hold the same colour, pixels use both.
  const OwnPaletteCase c{TextureFormat::pltt16, true, 16};
  GameTexture game = own_palette_texture(c);
  // Slot s takes bytes 2 * s and 2 * s + 1, so this and the next line copy slot 2 over slot 5.
  game.tex.pal_data[10] = game.tex.pal_data[4];
  game.tex.pal_data[11] = game.tex.pal_data[5];
  RgbaImage image = exported(game);
  const std::vector<std::uint32_t> before = indices_of(game.texels, c.format);
  // Guards the fixture: if either slot were unused, the test would pass without showing anything.
  ASSERT_TRUE(std::count(before.begin(), before.end(), 2u) && std::count(before.begin(), before.end(), 5u));
  // Pixel 2 (slot 2's) takes slot 3's colour; pixel 7 (slot 6's) takes the twice-held colour.
  ASSERT_EQ(before[2], 2u);
  ASSERT_EQ(before[6], 5u);
  ASSERT_EQ(before[7], 6u);
  paint(image, 2, color_of(image, 3));
  // Pixel 6 shows slot 5, but by colour alone slots 2 and 5 cannot be told apart, so the import
  // has to choose for pixel 7.
  paint(image, 7, color_of(image, 6));
  const auto update = import_paletted_with_new_palette(truecolor_source(image), game.tex, game.texels);
  ASSERT_TRUE(update);
  EXPECT_EQ(*update->pal_data, game.tex.pal_data);
  std::vector<std::uint32_t> expected = before;
  // Only the two painted pixels move. Pixel 6 and the others at slot 5 stay there, although slot 2
  // holds the same colour and is lower.
  expected[2] = 3;
  expected[7] = 2;  // the lowest slot of its colour
  EXPECT_EQ(indices_of(update->texel_bytes, c.format), expected);
}

// ---- palette length and texel length -----------------------------------------------------------

TEST(ImportSizes, PaletteLengthDecidesTheSlotsAndTexLenTheBytes) {
  const SourceImage src = indexed_source(distinct_palette(4), cycle(4));
  // Neither length holds a whole two-byte slot, so there is no palette to import into. This comes
  // back as a refusal value and not as an exception.
  for (std::uint32_t pal_len : {0u, 1u}) {
    const auto refused =
        import_paletted_with_new_palette(src, record(TextureFormat::pltt16, false, pal_len, 32), {});
    ASSERT_FALSE(refused) << "pal_len " << pal_len;
    EXPECT_EQ(refused.refusal().kind, RefusalKind::no_palette);
  }
  // An 8x8 image for a 16x16 texture, whose 256 pixels take 128 bytes. The refusal checked below
  // names the size the texture needs, not the size of the image.
  const auto other_size =
      import_paletted_with_new_palette(src, record(TextureFormat::pltt16, false, 32, 128, {}, 2 * SIDE), {});
  ASSERT_FALSE(other_size);
  EXPECT_EQ(other_size.refusal(),
            (Refusal{RefusalKind::wrong_size, 2 * SIDE, 2 * SIDE, TextureFormat::pltt16}));
  // 33 bytes hold 16 whole slots, so the new palette is 32 bytes long and the odd byte is dropped.
  const auto odd = import_paletted_with_new_palette(src, record(TextureFormat::pltt16, false, 33, 32), {});
  ASSERT_TRUE(odd);
  EXPECT_EQ(odd->pal_data->size(), 32u);

  const Bytes packed =
      import_paletted_with_new_palette(src, record(TextureFormat::pltt16, false, 32, 32), {})->texel_bytes;
  ASSERT_EQ(packed.size(), 32u);
  const Bytes longer =
      import_paletted_with_new_palette(src, record(TextureFormat::pltt16, false, 32, 40), {})->texel_bytes;
  // Bytes past the packed pixels are filled with zeros up to `tex_len`.
  EXPECT_EQ(longer, [&] {
    Bytes b = packed;
    b.resize(40, 0);
    return b;
  }());
  const Bytes shorter =
      import_paletted_with_new_palette(src, record(TextureFormat::pltt16, false, 32, 10), {})->texel_bytes;
  // When `tex_len` is too short the packed bytes are cut at that length, with no refusal and no
  // repacking.
  EXPECT_EQ(shorter, Bytes(packed.begin(), packed.begin() + 10));
}

TEST(ImportSizes, HugePaletteLengthIsRefusedWithASentenceInsteadOfAllocated) {
  const SourceImage src = indexed_source(distinct_palette(4), cycle(4));
  try {
    import_paletted_with_new_palette(src, record(TextureFormat::pltt16, false, 0xFFFFFFFF, 32), {});
    // Reached only if the import returned normally. An exception of another type is not caught
    // here, and gtest would report it as a failure of the test.
    ADD_FAILURE() << "no error";
  } catch (const Failure& e) {
    // The full sentence is compared, so the length must be printed as an unsigned number:
    // 4294967295 and not -1.
    EXPECT_EQ(std::string(e.what()),
              "The texture's palette length (4294967295 bytes) is too large to import into.");
  }
}

}  // namespace
}  // namespace quibor::testing
