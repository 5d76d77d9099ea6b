// Recolouring palettes: what each option does to the stored RGB555 colours, and which slots
// are left alone.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

#include "codec/rgb555.h"
#include "exchange/recolor.h"
#include "support/archive_builder.h"

namespace quibor::testing {
namespace {

Bytes every_rgb555_color() {
  Bytes pal;
  for (unsigned w = 0; w < 0x8000; ++w) {
    pal.push_back(static_cast<std::uint8_t>(w & 0xFF));
    pal.push_back(static_cast<std::uint8_t>(w >> 8));
  }
  return pal;
}

RecolorOptions turn(double degrees) {
  RecolorOptions o;
  o.hue_degrees = degrees;
  return o;
}
RecolorOptions chroma(double factor) {
  RecolorOptions o;
  o.saturation = factor;
  return o;
}
RecolorOptions light(double factor) {
  RecolorOptions o;
  o.lightness = factor;
  return o;
}

TEST(Recolor, NoChangeAndAFullTurnLeaveEveryColourAlone) {
  const Bytes pal = every_rgb555_color();
  EXPECT_TRUE(recolor_palette(pal, {}).empty());
  // A full turn goes through OKLCH and back, so this checks the round trip of every colour.
  EXPECT_TRUE(recolor_palette(pal, turn(360.0)).empty());
  EXPECT_TRUE(recolor_palette(pal, turn(-720.0)).empty());
}

TEST(Recolor, EachOptionMovesTheColourTheWayItSays) {
  const RgbTriple red{255, 0, 0}, grey{128, 128, 128};
  const RgbTriple turned = recolor_color(red, turn(180.0));
  EXPECT_LT(turned.r, turned.g) << "half a turn takes red towards cyan";
  EXPECT_LT(turned.r, turned.b);
  // A third of a turn each way tells the direction: forwards towards green, back towards blue.
  const RgbTriple forwards = recolor_color(red, turn(120.0)), back = recolor_color(red, turn(-120.0));
  EXPECT_GT(forwards.g, forwards.b);
  EXPECT_GT(forwards.g, forwards.r);
  EXPECT_GT(back.b, back.g);
  EXPECT_GT(back.b, back.r);

  const RgbTriple washed = recolor_color(red, chroma(0.0));
  EXPECT_EQ(washed.r, washed.g);
  EXPECT_EQ(washed.g, washed.b);

  EXPECT_EQ(recolor_color(grey, light(0.0)), (RgbTriple{0, 0, 0}));
  EXPECT_EQ(recolor_color(grey, light(10.0)), (RgbTriple{255, 255, 255}));
  const RgbTriple lighter = recolor_color(grey, light(1.2));
  EXPECT_GT(lighter.r, grey.r);
  EXPECT_EQ(lighter.r, lighter.b) << "lightness keeps a grey grey";

  // More chroma than sRGB holds: the colour stays a valid, more saturated red.
  const RgbTriple vivid = recolor_color({200, 60, 60}, chroma(5.0));
  EXPECT_GT(vivid.r, 200);
  EXPECT_LT(vivid.g, 60);
}

TEST(Recolor, MapReplacesExactlyAndOnlyItsColour) {
  // Slot 1 holds red with bit 15 set; slot 2 a near red one 5-bit step away.
  const Bytes pal = words({0x0000, 0x801F, 0x001E, 0x7C00});
  RecolorOptions options;
  options.map = {{{0xFF, 0x00, 0x00}, {0x00, 0xFF, 0x00}}, {{0x00, 0x00, 0xFF}, {0x12, 0x34, 0x56}}};
  const auto changes = recolor_palette(pal, options);
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[0].slot, 1u);
  EXPECT_EQ(changes[0].bytes, (std::array<std::uint8_t, 2>{0xE0, 0x03}));
  EXPECT_EQ(changes[1].slot, 3u);
  EXPECT_EQ(changes[1].bytes, rgba_to_rgb555_bytes(0x12, 0x34, 0x56));

  // Mapped slots skip the other changes; the others take them.
  options.lightness = 0.0;
  const auto both = recolor_palette(pal, options);
  ASSERT_EQ(both.size(), 3u);
  EXPECT_EQ(both[1].slot, 2u);
  EXPECT_EQ(both[1].bytes, (std::array<std::uint8_t, 2>{0, 0}));
}

TEST(Recolor, SlotsBeforeTheFirstAndSlotsThatRoundBackStayAsTheyAre) {
  const Bytes pal = words({0x001F, 0x801F, 0x03E0});
  EXPECT_EQ(recolor_palette(pal, turn(120.0), 1).front().slot, 1u);
  // A change smaller than half a 5-bit step rounds back: bit 15 of slot 1 survives.
  EXPECT_TRUE(recolor_palette(pal, light(1.001)).empty());
  EXPECT_TRUE(recolor_palette(Bytes{0x1F}, turn(90.0)).empty()) << "a lone byte is no slot";
}

}  // namespace
}  // namespace quibor::testing
