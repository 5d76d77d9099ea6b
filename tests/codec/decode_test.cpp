/*
 * Checks decode_to_image against pixels worked out by hand. Most tests go through decode, which
 * builds the texture parameter, passes the full lengths of the data and expects success; the tests
 * of palette length and of refusals call decode_to_image themselves to choose those arguments.
 * Colours come from indexed_palette, whose entry k has the word k, so entry(k) names the expected
 * pixel and a wrong index shows up as a wrong colour. Pixels that get no texel are expected to
 * equal CLEAR.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "codec/rgb555.h"
#include "codec/texel_codec.h"
#include "palette_fixture.h"
#include "support/archive_builder.h"
#include "support/image_helpers.h"

namespace quibor {
namespace {

using testing::make_tex_param;
using testing::pixel_at;
using testing::Rgba;
using testing::words;

using F = TextureFormat;

using testing::entry;
using testing::indexed_palette;

// Equal to entry(0, 0) as well, since entry 0 of indexed_palette is black; a transparent index 0
// and a pixel that was not written look the same.
constexpr Rgba CLEAR = {0, 0, 0, 0};

// A refusal is recorded as a failure and an empty image returned, so the caller's test goes on.
// The final 0 says that there is no further data, the case in which COMP4x4 is accepted.
RgbaImage decode(F format, const Bytes& tex, const Bytes& pal, bool flag = false, std::uint32_t width = 8,
                 std::uint32_t height = 8) {
  auto out =
      decode_to_image(tex, pal, make_tex_param(format, width, height, flag),
                      static_cast<std::uint32_t>(tex.size()), static_cast<std::uint32_t>(pal.size()), 0);
  EXPECT_TRUE(out.ok());
  return out.ok() ? *out : RgbaImage{};
}

// Texel bytes, then the pixels 0, 1, 2, ... of the first row that they must give.
struct TexelCase {
  const char* name;
  F format;
  // Makes palette index 0 transparent in the PLTT formats; the A3I5 case with the flag shows that
  // it has no effect there.
  bool flag;
  std::size_t palette_entries;
  Bytes tex;
  std::vector<Rgba> first_pixels;
};

TEST(Decode, TexelsBecomePixelsByTheLayoutOfEachFormat) {
  // Entry 3 is the word 0x0003, a dark red (25, 0, 0), so a decoder that cleared the colour
  // together with the alpha would fail.
  const Rgba white_clear = entry(3, 0);
  // The bytes can be checked by splitting them. A3I5 0xE3 is 111 00011, alpha 7 and index 3; A5I3
  // 0x0A is 00001 010, alpha 1 and index 2. PLTT4 0x39 is 00 11 10 01, read from the right as 1,
  // 2, 3, 0. PLTT16 0x4F 0x21 gives 15, 4, 1, 2, of which the first two lie past a palette of
  // four.
  const TexelCase cases[] = {
      {"A3I5 alpha 7 widens to 255", F::a3i5, false, 4, {0xE3}, {entry(3, 255)}},
      {"A3I5 alpha 0 keeps the colour, clear", F::a3i5, false, 4, {0x03}, {white_clear}},
      {"A3I5 index past the palette is clear black", F::a3i5, false, 4, {0x25}, {CLEAR}},
      {"A3I5 index 0 with the flag stays opaque", F::a3i5, true, 4, {0xE0}, {entry(0, 255)}},
      {"A5I3 alpha 1 widens to 8", F::a5i3, false, 3, {0x0A}, {entry(2, 8)}},
      {"A5I3 index past the palette is black with its alpha", F::a5i3, false, 2, {0xFA}, {{0, 0, 0, 255}}},
      {"PLTT4 packs the first texel lowest",
       F::pltt4,
       false,
       4,
       {0x39},
       {entry(1), entry(2), entry(3), entry(0)}},
      {"PLTT4 index 0 with the flag is clear",
       F::pltt4,
       true,
       4,
       {0x39},
       {entry(1), entry(2), entry(3), entry(0, 0)}},
      {"PLTT16 low nibble first", F::pltt16, false, 16, {0x5A}, {entry(10), entry(5)}},
      {"PLTT16 indices past the palette stay clear",
       F::pltt16,
       false,
       4,
       {0x4F, 0x21},
       {CLEAR, CLEAR, entry(1), entry(2)}},
      {"PLTT256 one byte per texel",
       F::pltt256,
       true,
       256,
       {0x00, 0xFF, 0x80},
       {entry(0, 0), entry(255), entry(128)}},
      {"PLTT256 index past the palette stays clear", F::pltt256, false, 16, {0x10, 0x0F}, {CLEAR, entry(15)}},
      {"DIRECT bit 15 set is opaque",
       F::direct,
       false,
       0,
       {0x1F, 0x80, 0x00, 0xFC},
       {{255, 0, 0, 255}, {0, 0, 255, 255}}},
      {"DIRECT bit 15 clear is transparent",
       F::direct,
       false,
       0,
       {0x1F, 0x00, 0x00, 0x7C},
       {{255, 0, 0, 0}, {0, 0, 255, 0}}},
      {"NONE writes nothing", F::none, false, 4, {0xFF, 0xFF}, {CLEAR, CLEAR}},
      {"COMP4x4 without further data writes nothing", F::comp4x4, false, 4, {0xFF, 0xFF}, {CLEAR, CLEAR}},
  };
  for (const TexelCase& c : cases) {
    SCOPED_TRACE(c.name);
    const RgbaImage img = decode(c.format, c.tex, indexed_palette(c.palette_entries), c.flag);
    // Only the listed pixels are compared; the rest of the 8 x 8 image has no texel data.
    for (std::uint32_t x = 0; x < c.first_pixels.size(); ++x)
      EXPECT_EQ(pixel_at(img, x, 0), c.first_pixels[x]) << "x " << x;
  }
}

// One texel takes the decoder's scalar path, a whole 8 x 8 image its vector loop.
TEST(Decode, AlphaFieldsWidenByRounding) {
  const auto every_pixel_is = [](F format, std::uint8_t byte, Rgba expected) {
    // The same byte fills one texel or all 64, so both paths must widen the alpha alike.
    for (const std::size_t texels : {1u, 64u}) {
      const RgbaImage img = decode(format, Bytes(texels, byte), indexed_palette(2));
      for (std::uint32_t n = 0; n < texels; ++n)
        ASSERT_EQ(pixel_at(img, n % 8, n / 8), expected) << texels << " texels, pixel " << n;
    }
  };
  // These are alpha * 255 / 7 rounded: 3 gives 109.29, so 109, and 5 gives 182.14, so 182.
  const std::uint8_t a3i5[] = {0, 36, 73, 109, 146, 182, 219, 255};
  for (std::uint8_t alpha = 0; alpha < 8; ++alpha) {
    SCOPED_TRACE(::testing::Message() << "A3I5 alpha " << int{alpha});
    every_pixel_is(F::a3i5, static_cast<std::uint8_t>(alpha << 5 | 1), entry(1, a3i5[alpha]));
  }
  for (int alpha = 0; alpha < 32; ++alpha) {
    SCOPED_TRACE(::testing::Message() << "A5I3 alpha " << alpha);
    // The low three bits hold index 1 and the upper five the alpha: alpha 2 makes the byte 0x11
    // and must widen to 16, from 16.45.
    every_pixel_is(F::a5i3, static_cast<std::uint8_t>(alpha << 3 | 1),
                   entry(1, static_cast<std::uint8_t>(std::lround(alpha * 255.0 / 31.0))));
  }
}

TEST(Decode, TexelsRunRowByRowFromTheTop) {
  Bytes tex(16 * 8);
  for (std::size_t n = 0; n < tex.size(); ++n) tex[n] = static_cast<std::uint8_t>(n);
  // The image is 16 wide and 8 high, so swapped axes would show: texel 16 opens the second row,
  // and the last texel, 127, lands at (15, 7).
  const RgbaImage img = decode(F::pltt256, tex, indexed_palette(256), false, 16, 8);
  ASSERT_EQ(img.width, 16u);
  ASSERT_EQ(img.height, 8u);
  EXPECT_EQ(pixel_at(img, 15, 0), entry(15));
  EXPECT_EQ(pixel_at(img, 0, 1), entry(16));
  EXPECT_EQ(pixel_at(img, 15, 7), entry(127));
}

TEST(Decode, ShortTexelDataLeavesTheLastPixelsClear) {
  // 127 bytes hold 63 whole words. Pixel 62, at (6, 7), is the last one drawn, and pixel 63 has
  // just half a word and stays clear.
  const RgbaImage direct = decode(F::direct, Bytes(127, 0xFF), {});
  EXPECT_EQ(pixel_at(direct, 6, 7), (Rgba{255, 255, 255, 255}));
  EXPECT_EQ(pixel_at(direct, 7, 7), CLEAR);

  // 15 bytes of four texels each make 60 pixels, so pixel 59 at (3, 7) is drawn and pixel 60 at
  // (4, 7) is not. Each texel of 0x55 is index 1.
  const RgbaImage pltt4 = decode(F::pltt4, Bytes(15, 0x55), indexed_palette(4));
  EXPECT_EQ(pixel_at(pltt4, 3, 7), entry(1));
  EXPECT_EQ(pixel_at(pltt4, 4, 7), CLEAR);
}

TEST(Decode, EmptyTexelDataGivesAClearImageInEveryFormat) {
  const RgbaImage clear = RgbaImage::blank(8, 16);
  // The codes 0 to 7 take in NONE and COMP4x4 too.
  for (int code = 0; code < 8; ++code) {
    SCOPED_TRACE(get_format_name(code));
    // The image's memory is not zeroed on allocation, so first leave an opaque white image of
    // the same size behind for the allocator to hand out again.
    EXPECT_EQ(pixel_at(decode(F::direct, Bytes(256, 0xFF), {}, false, 8, 16), 7, 15),
              (Rgba{255, 255, 255, 255}));
    EXPECT_TRUE(
        testing::images_match(clear, decode(static_cast<F>(code), {}, indexed_palette(4), true, 8, 16)));
  }
}

TEST(Decode, PalLenBoundsThePalette) {
  // Byte 0x24 holds the indices 0, 1, 2, 0.
  const Bytes five_bytes = {0x00, 0x00, 0x01, 0x00, 0x02};
  // Here pal_len agrees with the data, but the fifth byte is half an entry with nothing after it,
  // so index 2 stays clear.
  auto two = decode_to_image(Bytes{0x24}, five_bytes, make_tex_param(F::pltt4, 8, 8), 1, 5, 0);
  EXPECT_EQ(pixel_at(*two, 0, 0), entry(0));
  EXPECT_EQ(pixel_at(*two, 1, 0), entry(1));
  EXPECT_EQ(pixel_at(*two, 2, 0), CLEAR);
  // The data holds three entries and pal_len of 2 bytes admits one, so the length given wins over
  // the data present.
  auto one = decode_to_image(Bytes{0x24}, indexed_palette(3), make_tex_param(F::pltt4, 8, 8), 1, 2, 0);
  EXPECT_EQ(pixel_at(*one, 0, 0), entry(0));
  EXPECT_EQ(pixel_at(*one, 1, 0), CLEAR);
  // An odd pal_len counts its last half entry: 3 with four bytes reads entry 1.
  auto odd = decode_to_image(Bytes{0x24}, indexed_palette(2), make_tex_param(F::pltt4, 8, 8), 1, 3, 0);
  EXPECT_EQ(pixel_at(*odd, 1, 0), entry(1));
  EXPECT_EQ(pixel_at(*odd, 2, 0), CLEAR);
  // A palette clipped by the end of the archive: pal_len says 16 entries, 5 bytes hold 2.
  auto clipped = decode_to_image(Bytes{0x24}, five_bytes, make_tex_param(F::pltt4, 8, 8), 1, 32, 0);
  EXPECT_EQ(pixel_at(*clipped, 0, 0), entry(0));
  EXPECT_EQ(pixel_at(*clipped, 1, 0), entry(1));
  EXPECT_EQ(pixel_at(*clipped, 2, 0), CLEAR);
}

TEST(Decode, Comp4x4WithFurtherDataIsRefusedEveryTime) {
  // The second call shows that the refusal does not depend on anything the first one left behind.
  for (int call = 0; call < 2; ++call) {
    auto out = decode_to_image(Bytes(32, 0), {}, make_tex_param(F::comp4x4, 8, 8), 32, 0, 1);
    ASSERT_FALSE(out.ok());
    EXPECT_EQ(out.refusal().kind, RefusalKind::compressed_4x4);
  }
}

TEST(Decode, TooLargeTextureIsRefusedBeforeAllocating) {
  // 262144 x 262144 would be 256 GiB of pixels.
  const auto huge = decode_to_image({}, {}, make_tex_param(F::pltt16, 262144, 262144), 0, 0, 0);
  // 262144 x 262144 is 2 to the power 36, whose low 32 bits are all 0, so a size check done in 32
  // bits would let it through.
  ASSERT_FALSE(huge.ok());
  EXPECT_EQ(huge.refusal(), (Refusal{RefusalKind::too_large, 262144, 262144, F::pltt16}));
  // 8388608 pixels are twice the limit, and the size is refused even for NONE, which would draw
  // nothing.
  const auto wide = decode_to_image({}, {}, make_tex_param(F::none, 4096, 2048), 0, 0, 0);
  ASSERT_FALSE(wide.ok());
  EXPECT_EQ(wide.refusal().kind, RefusalKind::too_large);
}

}  // namespace
}  // namespace quibor
