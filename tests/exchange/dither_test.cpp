// Error diffusion in the imports: nothing changes where the image fits the palette, flat
// shades between two colours come out as a mix of the right proportions, and clear pixels
// stay clear.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "codec/rgb555.h"
#include "codec/texel_codec.h"
#include "exchange/dither.h"
#include "exchange/texture_import.h"
#include "support/archive_builder.h"
#include "support/image_helpers.h"

namespace quibor::testing {
namespace {

constexpr std::uint32_t SIDE = 16;
constexpr std::size_t PIXELS = SIDE * SIDE;

std::uint32_t texel_len(TextureFormat f) {
  return f == TextureFormat::pltt4 ? PIXELS / 4 : f == TextureFormat::pltt16 ? PIXELS / 2 : PIXELS;
}

RgbaImage decoded(const Bytes& texels, const Bytes& pal, std::uint32_t tex_param) {
  return *decode_to_image(texels, pal, tex_param, static_cast<std::uint32_t>(texels.size()),
                          static_cast<std::uint32_t>(pal.size()), 0);
}

// Four palette colours, stored as RGB555.
const Bytes PAL4 = words({0x0000, 0x001F, 0x03E0, 0x7FFF});

struct FormatCase {
  TextureFormat format;
  bool color0_transparent;
};

TEST(Dither, AnImageOnThePaletteComesOutAsWithoutDiffusion) {
  const FormatCase cases[] = {{TextureFormat::pltt4, false},
                              {TextureFormat::pltt16, true},
                              {TextureFormat::pltt256, true},
                              {TextureFormat::a3i5, false},
                              {TextureFormat::a5i3, true}};
  for (const auto& c : cases) {
    const std::uint32_t param = make_tex_param(c.format, SIDE, SIDE, c.color0_transparent);
    // Any texels decode to an image on the palette (and on the alpha steps).
    Bytes texels(texel_len(c.format));
    for (std::size_t i = 0; i < texels.size(); ++i) texels[i] = static_cast<std::uint8_t>(i * 37 + 11);
    if (c.format == TextureFormat::pltt16) {
      for (auto& t : texels) t &= 0x33;  // indices 0..3 only
    }
    if (c.format == TextureFormat::pltt256) {
      for (auto& t : texels) t &= 0x03;
    }
    if (c.format == TextureFormat::a5i3) {
      for (auto& t : texels) t &= 0xFB;  // index below 4
    }
    if (c.format == TextureFormat::a3i5) {
      for (auto& t : texels) t &= 0xE3;
    }
    const RgbaImage img = decoded(texels, PAL4, param);
    const auto plain = encode_texels(img, param, texel_len(c.format), PAL4);
    const auto dithered = encode_dithered(img, param, texel_len(c.format), PAL4);
    ASSERT_TRUE(plain && dithered);
    EXPECT_TRUE(images_match(img, decoded(*dithered, PAL4, param))) << get_format_name(int(c.format));
    if (!c.color0_transparent) {
      EXPECT_EQ(*plain, *dithered) << get_format_name(int(c.format));
    }
  }
}

double mean_channel(const RgbaImage& img, int channel) {
  double sum = 0;
  for (std::size_t i = 0; i < PIXELS; ++i) sum += img.pixels[4 * i + static_cast<std::size_t>(channel)];
  return sum / PIXELS;
}

TEST(Dither, AFlatShadeBetweenTwoColoursBecomesAMixOfTheRightShare) {
  const Bytes black_white = words({0x0000, 0x7FFF});
  const std::uint32_t param = make_tex_param(TextureFormat::pltt4, SIDE, SIDE);
  for (const int shade : {40, 128, 200}) {
    const auto u = static_cast<std::uint8_t>(shade);
    const RgbaImage grey = solid_image(SIDE, SIDE, {u, u, u, 255});
    const RgbaImage plain = decoded(*encode_texels(grey, param, PIXELS / 4, black_white), black_white, param);
    const RgbaImage mixed =
        decoded(*encode_dithered(grey, param, PIXELS / 4, black_white), black_white, param);
    EXPECT_GT(std::abs(mean_channel(plain, 0) - shade), 39.0);
    EXPECT_NEAR(mean_channel(mixed, 0), shade, 5.0) << "shade " << shade;
  }
}

TEST(Dither, ErrorGoesSevenRightThreeBehindFiveBelowAndOneAheadRowsTurningAbout) {
  // Flat grey 43 into black and white (PLTT256: one index per byte). By hand, e = want - shown:
  // row 0, left to right:
  //   x0: 43            -> 0, e 43      right +18.81, below x0 +13.44, below x1 +2.69
  //   x1: 43 + 18.81    -> 0, e 61.81   right +27.04, below x0 +11.59, x1 +19.32, x2 +3.86
  //   x2: 43 + 27.04    -> 0, e 70.04   right +30.64, below x1 +13.13, x2 +21.89, x3 +4.38
  //   x3: 43 + 30.64    -> 0, e 73.64   below x2 +13.81, x3 +23.01
  // row 1, right to left, "right" now meaning x - 1:
  //   x3: 43 + 27.39    -> 0, e 70.39   ahead x2 +30.80
  //   x2: 43 + 39.56 + 30.80 = 113.36 -> 0, e 113.36   ahead x1 +49.59
  //   x1: 43 + 35.14 + 49.59 = 127.73 -> 255, e -127.27   ahead x0 -55.68
  //   x0: 43 + 25.03 - 55.68 = 12.35  -> 0
  // The 7/16 sent below, the rows all run left to right, or the corner shares swapped: each
  // gives other indices.
  const RgbaImage grey = solid_image(4, 2, {43, 43, 43, 255});
  const DitherTarget target{TextureFormat::pltt256, {{0, 0, 0}, {255, 255, 255}}, false};
  EXPECT_EQ(dither_to_texels(grey, target, 8), (Bytes{0, 0, 0, 0, 0, 1, 0, 0}));
}

TEST(Dither, AlphaBetweenTwoStepsBecomesAMixToo) {
  const Bytes pal = words({0x7FFF});
  for (const auto format : {TextureFormat::a3i5, TextureFormat::a5i3}) {
    const std::uint32_t param = make_tex_param(format, SIDE, SIDE);
    const RgbaImage half = solid_image(SIDE, SIDE, {255, 255, 255, 128});
    const RgbaImage out = decoded(*encode_dithered(half, param, PIXELS, pal), pal, param);
    EXPECT_NEAR(mean_channel(out, 3), 128.0, 1.5) << get_format_name(int(format));
  }
}

TEST(Dither, ClearPixelsTakeSlotZeroAndVisibleOnesNever) {
  // Slot 0 is the nearest colour of the visible pixels, but colour 0 is drawn clear.
  const Bytes pal = words({0x0000, 0x0001, 0x7FFF});
  const std::uint32_t param = make_tex_param(TextureFormat::pltt16, SIDE, SIDE, true);
  const RgbaImage img = painted_image(SIDE, SIDE, [](std::uint32_t x, std::uint32_t) {
    return x < SIDE / 2 ? Rgba{0, 0, 0, 255} : Rgba{200, 10, 10, 0};
  });
  const RgbaImage out = decoded(*encode_dithered(img, param, PIXELS / 2, pal), pal, param);
  for (std::uint32_t y = 0; y < SIDE; ++y) {
    for (std::uint32_t x = 0; x < SIDE; ++x) {
      EXPECT_EQ(pixel_at(out, x, y).a, x < SIDE / 2 ? 255 : 0) << x << "," << y;
    }
  }
}

TEST(Dither, NewPaletteImportOfFewColoursIsTheSameWithOrWithout) {
  // Three colours on the RGB555 grid into 16 slots: the quantiser keeps them exactly.
  TextureRecord tex;
  tex.tex_param = make_tex_param(TextureFormat::pltt16, SIDE, SIDE, true);
  tex.tex_len = PIXELS / 2;
  tex.pal_len = 32;
  tex.pal_data = Bytes(32, 0);
  SourceImage src;
  src.width = src.height = SIDE;
  src.color_type = PNG_COLOR_RGBA;
  src.rgba = painted_image(SIDE, SIDE, [](std::uint32_t x, std::uint32_t y) {
    return (x + y) % 3 == 0   ? Rgba{0, 0, 0, 0}
           : (x + y) % 3 == 1 ? Rgba{255, 0, 0, 255}
                              : Rgba{0, 255, 255, 255};
  });
  const auto plain = import_paletted_with_new_palette(src, tex, {});
  const auto dithered = import_paletted_with_new_palette(src, tex, {}, ErrorDiffusion::floyd_steinberg);
  ASSERT_TRUE(plain && dithered);
  EXPECT_EQ(plain->pal_data, dithered->pal_data);
  EXPECT_EQ(plain->texel_bytes, dithered->texel_bytes);
}

}  // namespace
}  // namespace quibor::testing
