// The indexed PNG of a paletted texture both ways: what the export writes, and what an import of
// it, untouched or edited in an indexed editor, gives back.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "codec/rgb555.h"
#include "codec/texel_codec.h"
#include "exchange/indexed_layout.h"
#include "exchange/texture_import.h"
#include "support/archive_builder.h"
#include "support/image_helpers.h"

namespace quibor::testing {
namespace {

constexpr std::uint32_t SIDE = 8;
constexpr std::size_t PIXELS = SIDE * SIDE;

// One texture per format: a palette with a repeated colour, texels reaching every slot (and, for
// PLTT256 and A3I5, slots past the palette, which the decoder draws clear).
struct Fixture {
  TextureFormat format;
  int bit_depth;
  std::size_t slots;
  std::size_t duplicate;                           // this slot repeats the colour of slot 1
  std::function<std::uint8_t(std::size_t)> texel;  // one byte per pixel: index, or the A3I5/A5I3 byte
};

const std::vector<Fixture>& fixtures() {
  static const std::vector<Fixture> all = {
      {TextureFormat::pltt4, 2, 4, 3, [](std::size_t i) { return static_cast<std::uint8_t>(i % 4); }},
      {TextureFormat::pltt16, 4, 16, 9, [](std::size_t i) { return static_cast<std::uint8_t>(i * 5 % 16); }},
      {TextureFormat::pltt256, 8, 20, 7, [](std::size_t i) { return static_cast<std::uint8_t>(i * 3 % 23); }},
      {TextureFormat::a3i5, 8, 12, 5,
       [](std::size_t i) { return static_cast<std::uint8_t>((i % 8) << 5 | i * 7 % 14); }},
      {TextureFormat::a5i3, 8, 8, 6,
       [](std::size_t i) { return static_cast<std::uint8_t>((i * 3 % 32) << 3 | i % 8); }},
  };
  return all;
}

Bytes palette_of(const Fixture& f) {
  Bytes pal;
  for (std::size_t s = 0; s < f.slots; ++s) {
    const std::size_t k = s == f.duplicate ? 1 : s;
    const auto w = static_cast<std::uint16_t>((k * 0x0C63 + 0x0421 * (k % 3)) & 0x7FFF);
    pal.push_back(static_cast<std::uint8_t>(w & 0xFF));
    pal.push_back(static_cast<std::uint8_t>(w >> 8));
  }
  return pal;
}

bool packs(TextureFormat f) {
  return f == TextureFormat::pltt4 || f == TextureFormat::pltt16 || f == TextureFormat::pltt256;
}

// Texel i of `texels` set to `value` (an index, or the A3I5/A5I3 byte).
void set_texel(Bytes& texels, TextureFormat f, std::size_t i, std::uint8_t value) {
  if (!packs(f)) {
    texels[i] = value;
    return;
  }
  const std::size_t bits = bits_per_texel(f), bit = i * bits;
  const auto mask = static_cast<std::uint8_t>(((1u << bits) - 1) << (bit % 8));
  texels[bit / 8] = static_cast<std::uint8_t>((texels[bit / 8] & ~mask) | (value << (bit % 8)));
}

struct Texture {
  TextureRecord rec;
  Bytes texels;
};

Texture texture_of(const Fixture& f, bool flag) {
  Texture t;
  t.rec.tex_param = make_tex_param(f.format, SIDE, SIDE, flag);
  t.rec.pal_data = t.rec.pal_data_original = palette_of(f);
  t.rec.pal_len = static_cast<std::uint32_t>(t.rec.pal_data.size());
  t.texels.assign(PIXELS * bits_per_texel(f.format) / 8, 0);
  for (std::size_t i = 0; i < PIXELS; ++i) set_texel(t.texels, f.format, i, f.texel(i));
  t.rec.tex_len = static_cast<std::uint32_t>(t.texels.size());
  return t;
}

RgbaImage decoded(const Texture& t, ByteView pal) {
  return *decode_to_image(t.texels, pal, t.rec.tex_param, t.rec.tex_len, t.rec.pal_len, t.rec.t44_len);
}

// The PNG's pixels through libpng's own RGBA transform (PLTE and tRNS by the PNG rules).
RgbaImage libpng_rgba(const Bytes& file) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  EXPECT_NE(png_image_begin_read_from_memory(&image, file.data(), file.size()), 0) << image.message;
  image.format = PNG_FORMAT_RGBA;
  RgbaImage out = RgbaImage::blank(image.width, image.height);
  EXPECT_NE(png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr), 0) << image.message;
  return out;
}

// The image with every clear pixel's colour cleared: what a person sees of it.
RgbaImage visible(RgbaImage img) {
  for (std::size_t i = 0; i < img.pixels.size(); i += 4) {
    if (img.pixels[i + 3] == 0) img.pixels[i] = img.pixels[i + 1] = img.pixels[i + 2] = 0;
  }
  return img;
}

std::string name_of(const Fixture& f, bool flag) {
  return get_format_name(static_cast<int>(f.format)) + (flag ? " with the colour-0 flag" : "");
}

TEST(IndexedExport, DecodesToThePlainExportAndImportsBackByteForByte) {
  for (const Fixture& f : fixtures()) {
    for (const bool flag : {false, true}) {
      SCOPED_TRACE(name_of(f, flag));
      const Texture t = texture_of(f, flag);
      const auto img = indexed_export_image(t.texels, t.rec.pal_data, t.rec);
      ASSERT_TRUE(img);
      const Bytes file = encode_png_indexed(*img);
      const SourceImage src = decode_png(file);
      EXPECT_EQ(src.color_type, PNG_COLOR_PALETTE);
      EXPECT_EQ(src.bit_depth, f.bit_depth);
      if (!packs(f.format)) {
        EXPECT_EQ(src.palette_values.size(), 3u * 256u);
      }
      EXPECT_TRUE(images_match(decoded(t, t.rec.pal_data), libpng_rgba(file)));

      const auto back = read_indexed_layout(src, t.rec, t.rec.pal_data, t.texels);
      ASSERT_TRUE(back);
      EXPECT_EQ(back->texel_bytes, t.texels);
      EXPECT_EQ(back->pal_data, t.rec.pal_data);
    }
  }
}

// The edits an indexed editor makes: a pixel moved to another entry, and an entry recoloured.
TEST(IndexedExport, AnEditInTheIndexedPngChangesOnlyWhatItTouches) {
  for (const Fixture& f : fixtures()) {
    for (const bool flag : {false, true}) {
      SCOPED_TRACE(name_of(f, flag));
      const Texture t = texture_of(f, flag);
      const IndexedImage img = *indexed_export_image(t.texels, t.rec.pal_data, t.rec);
      const std::size_t range = packs(f.format)                   ? img.palette.size()
                                : f.format == TextureFormat::a3i5 ? 32
                                                                  : 8;

      // Pixel 9 (visible in every fixture) moves to the duplicate slot, at the same alpha step.
      IndexedImage moved = img;
      const std::size_t step = img.indices[9] / range;
      moved.indices[9] = static_cast<std::uint8_t>(step * range + f.duplicate);
      const auto after_move =
          read_indexed_layout(decode_png(encode_png_indexed(moved)), t.rec, t.rec.pal_data, t.texels);
      ASSERT_TRUE(after_move);
      Bytes expected = t.texels;
      set_texel(expected, f.format, 9,
                packs(f.format) ? static_cast<std::uint8_t>(f.duplicate)
                                : alpha_index_texel(f.format, static_cast<int>(step), f.duplicate));
      EXPECT_EQ(after_move->texel_bytes, expected);
      EXPECT_EQ(after_move->pal_data, t.rec.pal_data);

      // The duplicate slot recoloured in every copy: only its two bytes change, not its twin's.
      IndexedImage recoloured = img;
      for (std::size_t e = f.duplicate; e < recoloured.palette.size(); e += range) {
        recoloured.palette[e] = {255, 0, 255, recoloured.palette[e][3]};
      }
      const auto after_recolour =
          read_indexed_layout(decode_png(encode_png_indexed(recoloured)), t.rec, t.rec.pal_data, t.texels);
      ASSERT_TRUE(after_recolour);
      Bytes pal = t.rec.pal_data;
      pal[2 * f.duplicate] = 0x1F;
      pal[2 * f.duplicate + 1] = 0x7C;
      EXPECT_EQ(after_recolour->pal_data, pal);
      EXPECT_EQ(after_recolour->texel_bytes, t.texels);

      // One copy of an A3I5 / A5I3 slot recoloured where pixels use others: not the layout.
      if (!packs(f.format)) {
        IndexedImage one_copy = img;
        const std::size_t e = img.indices[9] ^ (2 * range);  // the same slot two steps over
        one_copy.palette[e] = {255, 0, 255, one_copy.palette[e][3]};
        one_copy.indices[10] = static_cast<std::uint8_t>(e);
        one_copy.indices[11] = img.indices[9];
        EXPECT_FALSE(
            read_indexed_layout(decode_png(encode_png_indexed(one_copy)), t.rec, t.rec.pal_data, t.texels));
      }
    }
  }
}

TEST(IndexedExport, TexturesWithoutPaletteHaveNoIndexedImage) {
  for (const TextureFormat f : {TextureFormat::direct, TextureFormat::comp4x4, TextureFormat::none}) {
    TextureRecord rec;
    rec.tex_param = make_tex_param(f, SIDE, SIDE);
    rec.tex_len = 128;
    EXPECT_FALSE(indexed_export_image(repeat(128, 0x11), {}, rec)) << get_format_name(static_cast<int>(f));
  }
}

// Texels cut short by the end of the archive draw clear black: the layout gives them an entry,
// or, where every entry the bit depth holds is a slot's, the texture is written as RGBA.
TEST(IndexedExport, TexelsCutShortGetAClearBlackEntryWhereOneFits) {
  for (const Fixture& f : {fixtures()[2], fixtures()[1]}) {
    SCOPED_TRACE(name_of(f, false));
    Texture t = texture_of(f, false);
    t.texels.resize(20);
    const auto img = indexed_export_image(t.texels, t.rec.pal_data, t.rec);
    if (f.format == TextureFormat::pltt16) {
      EXPECT_FALSE(img);
      continue;
    }
    ASSERT_TRUE(img);
    EXPECT_TRUE(images_match(decoded(t, t.rec.pal_data), libpng_rgba(encode_png_indexed(*img))));
  }
}

// An indexed PNG as other programs write one from an edited export: their own palette order,
// more entries than the texture has slots, entries no pixel uses. Its indices would lose
// colours, so it goes by its colours and keeps every one, and says why.
TEST(IndexedImport, APaletteOfItsOwnOrderGoesByColoursAndKeepsEveryColour) {
  struct Case {
    const char* name;
    TextureFormat format;
    bool flag;
    Bytes pal;
    std::function<std::uint8_t(std::size_t)> texel;
    std::size_t entries;
    bool unused_first;
  };
  const Case cases[] = {
      {"A5I3 bubble, 8 slots", TextureFormat::a5i3, false,
       words({0x0000, 0x1DA3, 0x6B27, 0x7390, 0x77B3, 0x7BD8, 0x7FFF, 0x0000}),
       [](std::size_t i) {
         return static_cast<std::uint8_t>(std::vector<int>{0, 10, 31}[i % 3] << 3 | i % 7);
       },
       47, false},
      {"PLTT16 with the colour-0 flag", TextureFormat::pltt16, true,
       words({0x0000, 0x001F, 0x03E0, 0x7C00, 0x7FFF, 0x4210, 0x1234, 0x2345, 0x3456, 0x4567, 0x5678, 0x6789,
              0x0FF0, 0x7001, 0x0702, 0x0077}),
       [](std::size_t i) { return static_cast<std::uint8_t>(i % 13); }, 40, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Texture t;
    t.rec.tex_param = make_tex_param(c.format, SIDE, SIDE, c.flag);
    t.rec.pal_data = t.rec.pal_data_original = c.pal;
    t.rec.pal_len = static_cast<std::uint32_t>(c.pal.size());
    t.texels.assign(PIXELS * bits_per_texel(c.format) / 8, 0);
    for (std::size_t i = 0; i < PIXELS; ++i) set_texel(t.texels, c.format, i, c.texel(i));
    t.rec.tex_len = static_cast<std::uint32_t>(t.texels.size());

    // The export with one pixel painted a new colour, saved indexed: the distinct colours last
    // met first, and unused entries before or after them up to the count.
    RgbaImage edited = decoded(t, t.rec.pal_data);
    set_pixel(edited, 3, 2, {255, 66, 66, 255});
    std::vector<Rgba> colormap;
    const auto unused = [&colormap] { return Rgba{9, static_cast<std::uint8_t>(colormap.size()), 9, 255}; };
    if (c.unused_first) {
      while (colormap.size() < 24) colormap.push_back(unused());
    }
    std::vector<std::uint8_t> indices(PIXELS);
    for (std::size_t i = PIXELS; i-- > 0;) {
      const Rgba p =
          pixel_at(edited, static_cast<std::uint32_t>(i % SIDE), static_cast<std::uint32_t>(i / SIDE));
      auto it = std::find(colormap.begin(), colormap.end(), p);
      if (it == colormap.end()) it = colormap.insert(colormap.end(), p);
      indices[i] = static_cast<std::uint8_t>(it - colormap.begin());
    }
    ASSERT_LE(colormap.size(), c.entries);
    while (colormap.size() < c.entries) colormap.push_back(unused());
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = image.height = SIDE;
    image.format = PNG_FORMAT_RGBA_COLORMAP;
    image.colormap_entries = static_cast<png_uint_32>(colormap.size());
    Bytes file(4096);
    png_alloc_size_t size = file.size();
    ASSERT_NE(png_image_write_to_memory(&image, file.data(), &size, 0, indices.data(), 0, colormap.data()), 0)
        << image.message;
    file.resize(size);
    const SourceImage src = decode_png(file);
    ASSERT_TRUE(src.paletted());
    ASSERT_TRUE(images_match(edited, src.rgba));

    const auto update = import_paletted_with_new_palette(src, t.rec, t.texels);
    ASSERT_TRUE(update);
    ASSERT_TRUE(update->pal_data);
    EXPECT_EQ(update->by_colours,
              (IndexedFallback{c.entries, c.format == TextureFormat::a5i3 ? 8u : 16u, false}));
    EXPECT_FALSE(update->reduction);
    Texture after = t;
    after.texels = update->texel_bytes;
    EXPECT_TRUE(images_match(visible(edited), visible(decoded(after, *update->pal_data))));
  }
}

// Opaque pixels on entry 0 of a texture that draws colour 0 clear would vanish by their indices.
TEST(IndexedImport, OpaquePixelsOnEntryZeroOfAClearColourZeroGoByColours) {
  Texture t;
  t.rec.tex_param = make_tex_param(TextureFormat::pltt16, SIDE, SIDE, true);
  t.rec.pal_data = t.rec.pal_data_original = words({0x0000, 0x001F, 0x03E0, 0x7C00});
  t.rec.pal_len = 8;
  t.rec.tex_len = PIXELS / 2;
  t.texels.assign(t.rec.tex_len, 0x21);
  const IndexedImage png{
      SIDE, SIDE, 8, {{255, 255, 255, 255}, {255, 0, 0, 255}}, std::vector<std::uint8_t>(PIXELS, 0)};
  const SourceImage src = decode_png(encode_png_indexed(png));
  const auto update = import_paletted_with_new_palette(src, t.rec, t.texels);
  ASSERT_TRUE(update);
  EXPECT_EQ(update->by_colours, (IndexedFallback{2, 4, true}));
  Texture after = t;
  after.texels = update->texel_bytes;
  EXPECT_TRUE(images_match(src.rgba, decoded(after, *update->pal_data)));
}

}  // namespace
}  // namespace quibor::testing
