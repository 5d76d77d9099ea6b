/*
 * Checks the colour arithmetic that the texel codec rests on: scaling components between 8 bits
 * and 5 or 3, packing them into 15-bit words, reading and writing palettes, and finding the
 * nearest entry. Small input ranges are run through completely against floating-point rounding,
 * with worked values beside them as a second check that does not depend on the same formula. The
 * later tests cover colour text, image comparison and the size limit.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "codec/rgb555.h"
#include "support/image_helpers.h"

namespace quibor {
namespace {

using testing::Rgba;
using testing::solid_image;

TEST(Components, WidenAllThirtyTwoValuesByRounding) {
  for (int v = 0; v < 32; ++v) {
    EXPECT_EQ(c5_to_c8(v), std::lround(v * 255.0 / 31.0)) << v;
    // Narrowing must undo widening for all 32 values, or a texture decoded and encoded again would
    // change its colours.
    EXPECT_EQ(c8_to_c5(c5_to_c8(v)), v) << "widening then narrowing " << v;
  }
  // For instance 3 * 255 / 31 is 24.68 and gives 25, while 4 * 255 / 31 is 32.90 and gives 33.
  const int worked[][2] = {{0, 0},    {1, 8},    {2, 16},   {3, 25},   {4, 33},
                           {15, 123}, {16, 132}, {29, 239}, {30, 247}, {31, 255}};
  for (const auto& w : worked) EXPECT_EQ(c5_to_c8(w[0]), w[1]) << w[0];
}

TEST(Components, NarrowEveryEightBitValueByRounding) {
  for (int v = 0; v < 256; ++v) EXPECT_EQ(c8_to_c5(v), std::lround(v * 31.0 / 255.0)) << v;
  // Pairs on either side of a rounding step: 4 * 31 / 255 is 0.49 and gives 0, while 5 gives 0.61
  // and so 1.
  const int worked[][2] = {{4, 0}, {5, 1}, {12, 1}, {13, 2}, {127, 15}, {128, 16}, {250, 30}, {251, 31}};
  for (const auto& w : worked) EXPECT_EQ(c8_to_c5(w[0]), w[1]) << w[0];
}

TEST(Components, ThreeBitAlphaRoundsBothWays) {
  for (int v = 0; v < 256; ++v) EXPECT_EQ(c8_to_c3(v), std::lround(v * 7.0 / 255.0)) << v;
  // The steps are unevenly spaced, 36 or 37 apart, because 255 is not a multiple of 7.
  const int alpha8[] = {0, 36, 73, 109, 146, 182, 219, 255};
  for (int step = 0; step < 8; ++step) {
    EXPECT_EQ(c3_to_c8(step), alpha8[step]) << step;
    EXPECT_EQ(c8_to_c3(c3_to_c8(step)), step) << "widening then narrowing " << step;
  }
  EXPECT_EQ(c8_to_c3(18), 0);
  EXPECT_EQ(c8_to_c3(19), 1);
  EXPECT_EQ(c8_to_c3(237), 7);
}

TEST(Components, OutOfRangeInputsAreClamped) {
  EXPECT_EQ(c8_to_c5(300), 31);
  EXPECT_EQ(c8_to_c5(-5), 0);
  // Without the limit 40 would widen to 329, which does not fit in a byte.
  EXPECT_EQ(c5_to_c8(40), 255);
  EXPECT_EQ(c5_to_c8(-1), 0);
}

TEST(ColourWords, WorkedColoursAndTheirBytes) {
  struct Case {
    int r, g, b;
    std::uint8_t lo, hi;
  };
  // Red takes the lowest five bits, green the next five and blue the five above, with the low byte
  // stored first: full green is 0x03E0, so 0xE0, 0x03.
  const Case cases[] = {{0, 0, 0, 0x00, 0x00},   {255, 0, 0, 0x1F, 0x00},     {0, 255, 0, 0xE0, 0x03},
                        {0, 0, 255, 0x00, 0x7C}, {255, 255, 255, 0xFF, 0x7F}, {128, 128, 128, 0x10, 0x42}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.r << ", " << c.g << ", " << c.b);
    EXPECT_EQ(rgba_to_rgb555_bytes(c.r, c.g, c.b), (std::array<std::uint8_t, 2>{c.lo, c.hi}));
    const RgbTriple back = rgb555_to_rgb(static_cast<std::uint16_t>(c.lo | (c.hi << 8)));
    // The way back gives the rounded colour and not the original one: 128 narrows to 16, which
    // widens to 132.
    EXPECT_EQ(back, (RgbTriple{static_cast<std::uint8_t>(c5_to_c8(c8_to_c5(c.r))),
                               static_cast<std::uint8_t>(c5_to_c8(c8_to_c5(c.g))),
                               static_cast<std::uint8_t>(c5_to_c8(c8_to_c5(c.b)))}));
  }
}

TEST(Palettes, ParsingTakesWholeWordsAndIgnoresBit15) {
  // The fifth byte is half a word and is dropped. In the next case bit 15 is set and the colour is
  // still plain white.
  EXPECT_EQ(parse_palette_rgb(Bytes{0x1F, 0x00, 0xE0, 0x03, 0x7C}), (PaletteRgb{{255, 0, 0}, {0, 255, 0}}));
  EXPECT_EQ(parse_palette_rgb(Bytes{0xFF, 0xFF}), (PaletteRgb{{255, 255, 255}}));
  EXPECT_TRUE(parse_palette_rgb(Bytes{0x1F}).empty());
  EXPECT_TRUE(parse_palette_rgb(Bytes{}).empty());
}

TEST(Palettes, PackingGivesExactlyTwoBytesPerSlot) {
  // Missing colours are filled with zero words, which read as black, and colours beyond the slot
  // count are dropped.
  EXPECT_EQ(palette_rgb_to_bytes({{255, 0, 0}}, 3), (Bytes{0x1F, 0x00, 0, 0, 0, 0}));
  EXPECT_EQ(palette_rgb_to_bytes({{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}}, 2),
            (Bytes{0x1F, 0x00, 0xE0, 0x03}));
  EXPECT_TRUE(palette_rgb_to_bytes({{255, 0, 0}}, 0).empty());
}

TEST(Nearest, LowestIndexWinsATie) {
  // Entries 2 and 5 are the same colour, so a search that let a later equal entry replace the
  // earlier one would answer 5.
  const PaletteRgb palette = {{0, 0, 0},       {200, 0, 0},  {10, 10, 10},
                              {255, 255, 255}, {90, 90, 90}, {10, 10, 10}};
  EXPECT_EQ(find_closest_palette_index({12, 12, 12}, palette), 2u);
  // An empty palette also gives 0, which is then not a valid index, so a caller has to check for
  // emptiness before using it.
  EXPECT_EQ(find_closest_palette_index({12, 12, 12}, {}), 0u);
  // Entry 0 equal to the colour does not count when the range starts past it.
  EXPECT_EQ(nearest_in_range({0, 0, 0}, palette, 1, palette.size()), 2u);
  // The range 1 to 1 is empty, since its end is not included, and the answer is that bound, again
  // not an entry of the palette.
  EXPECT_EQ(nearest_in_range({0, 0, 0}, {{0, 0, 0}}, 1, 1), 1u);
}

// The search compares integer squared distances; it must choose as the Euclidean distance does.
TEST(Nearest, ChoosesAsTheEuclideanDistanceDoes) {
  std::mt19937 random(7);
  auto component = [&random] { return static_cast<std::uint8_t>(random() % 256); };
  for (int round = 0; round < 200; ++round) {
    // Between 1 and 40 entries, so entry 0 exists in every round.
    PaletteRgb palette(1 + random() % 40);
    for (auto& c : palette) c = {component(), component(), component()};
    const RgbTriple rgb{component(), component(), component()};
    // The byte components are promoted to int before the subtraction, so a difference may be
    // negative.
    const auto distance = [&rgb](RgbTriple c) { return std::hypot(rgb.r - c.r, rgb.g - c.g, rgb.b - c.b); };
    std::size_t expected = 0;
    double best = INFINITY;
    for (std::size_t i = 0; i < palette.size(); ++i) {
      // The strict comparison keeps the first of equally distant entries, the same rule for ties
      // as in the search under test.
      if (distance(palette[i]) < best) {
        best = distance(palette[i]);
        expected = i;
      }
    }
    ASSERT_EQ(find_closest_palette_index(rgb, palette), expected) << "round " << round;
  }
}

TEST(ColourText, WrittenUpperCaseAndReadInEitherCaseWithOrWithoutTheHash) {
  EXPECT_EQ(color_text({255, 132, 0}), "#FF8400");
  EXPECT_EQ(parse_color_text("#ff8400"), (RgbTriple{255, 132, 0}));
  EXPECT_EQ(parse_color_text("0A0b0C"), (RgbTriple{10, 11, 12}));
  // Several of these would get past a lenient number parser: "+12345", "0x1234" and " 123456" have
  // a sign, a prefix or a space that such a parser skips. A single hash may be left out or given,
  // but not doubled.
  for (const char* bad :
       {"", "#", "#12345", "#1234567", "#12345g", "+12345", "0x1234", "##123456", " 123456"}) {
    EXPECT_FALSE(parse_color_text(bad)) << bad;
  }
}

TEST(ImagesEqual, EveryChannelOfEveryPixelCounts) {
  const RgbaImage clear = solid_image(8, 8, {10, 20, 30, 0});
  RgbaImage other_rgb = clear;
  // Pixel 63 is the last of the 64 and offset 2 is its blue byte. Being invisible at alpha 0 does
  // not excuse the difference.
  other_rgb.pixels[4 * 63 + 2] = 31;  // blue of the last pixel, alpha 0 in both
  EXPECT_TRUE(images_equal(&clear, &clear));
  EXPECT_FALSE(images_equal(&clear, &other_rgb));
  // 16 x 4 also has 64 pixels, so the pixel bytes are identical and the dimensions alone tell the
  // images apart.
  const RgbaImage wide = solid_image(16, 4, {10, 20, 30, 0});
  EXPECT_FALSE(images_equal(&clear, &wide));
  EXPECT_FALSE(images_equal(&clear, nullptr));
  // Two null pointers do not count as equal, so null cannot stand for "the same missing image".
  EXPECT_FALSE(images_equal(nullptr, nullptr));
}

TEST(ImageSize, LimitIsCheckedBeforeAllocating) {
  EXPECT_NO_THROW(check_image_size(2048, 2048));
  // 8 x 524288 is exactly 4194304 pixels, the same as 2048 x 2048: the limit is on the area and
  // not on either side, and the limit itself is allowed.
  EXPECT_NO_THROW(check_image_size(8, 65536 * 8));
  EXPECT_THROW(check_image_size(2048, 2049), Failure);
  EXPECT_THROW(check_image_size(16, 65536 * 8), Failure);
  try {
    // The true product is 2 to the power 36, which is 0 in 32 bits, so the check has to multiply
    // in a wider type.
    RgbaImage::blank(262144, 262144);
    ADD_FAILURE() << "no exception";
  } catch (const Failure& e) {
    // The text is compared in full, so any change of its wording has to be made here as well.
    EXPECT_STREQ(e.what(),
                 "The image is 262144x262144 pixels, more than the limit of 4194304 pixels (2048x2048).");
  }
}

}  // namespace
}  // namespace quibor
