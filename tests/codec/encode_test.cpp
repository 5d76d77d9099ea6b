/*
 * Checks encode_texels and pack_indices, the way from pixels back to texel bytes. The encode
 * helper takes the texture size from the image and expects success, so tests of refusals call
 * encode_texels directly. Expected bytes are worked out by hand or from rounded arithmetic, and a
 * round trip through decode_to_image ties the two directions together. Many tests use a solid
 * image with a tex_len of one texel unit, since the result is cut to that length and its first
 * bytes tell all.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "codec/rgb555.h"
#include "codec/texel_codec.h"
#include "palette_fixture.h"
#include "support/archive_builder.h"
#include "support/image_helpers.h"

namespace quibor {
namespace {

using testing::make_tex_param;
using testing::painted_image;
using testing::Rgba;
using testing::solid_image;

using F = TextureFormat;

using testing::entry;
using testing::indexed_palette;

Bytes encode(const RgbaImage& img, F format, std::uint32_t tex_len, const Bytes& pal) {
  auto out = encode_texels(img, make_tex_param(format, img.width, img.height), tex_len, pal);
  EXPECT_TRUE(out.ok());
  return out.ok() ? *out : Bytes{};
}

TEST(Encode, ImageOfAnotherSizeIsRefusedWithTheTextureSize) {
  auto out = encode_texels(RgbaImage::blank(16, 8), make_tex_param(F::pltt16, 8, 8), 32, {});
  ASSERT_FALSE(out.ok());
  // The refusal names the size the texture wants, 8 x 8, and not the 16 x 8 of the image given.
  EXPECT_EQ(out.refusal(), (Refusal{RefusalKind::wrong_size, 8, 8, F::pltt16}));
}

TEST(Encode, NoneAndComp4x4HaveNoTexelLayout) {
  // Size and palette are both acceptable here, so the format alone causes the refusal.
  for (const F format : {F::none, F::comp4x4}) {
    auto out = encode_texels(RgbaImage::blank(8, 8), make_tex_param(format, 8, 8), 64, indexed_palette(4));
    ASSERT_FALSE(out.ok());
    EXPECT_EQ(out.refusal().kind, RefusalKind::no_texel_layout);
    EXPECT_EQ(out.refusal().format, format);
  }
}

TEST(Encode, ResultIsFittedToTexLen) {
  // Indices 1, 2, 3, 0 repeated pack as 0x39.
  const RgbaImage img =
      painted_image(8, 8, [](std::uint32_t x, std::uint32_t) { return entry((x + 1) % 4); });
  const Bytes pal = indexed_palette(4);
  // 64 texels at four to a byte make 16 bytes, each 1 + (2 << 2) + (3 << 4) = 0x39. A longer
  // tex_len is filled up with zeros and a shorter one cuts the result.
  const Bytes packed(16, 0x39);
  EXPECT_EQ(encode(img, F::pltt4, 16, pal), packed);
  Bytes padded = packed;
  padded.resize(20, 0);
  EXPECT_EQ(encode(img, F::pltt4, 20, pal), padded);
  EXPECT_EQ(encode(img, F::pltt4, 10, pal), Bytes(10, 0x39));
}

TEST(Encode, NearestIndexKeepsOnlyTheBitsItsFieldHolds) {
  struct Case {
    const char* name;
    F format;
    std::size_t palette_entries;
    Rgba pixel;
    std::uint8_t byte;
  };
  // The nearest entry is sought in the whole palette, even past what the field can address, and
  // the index then loses its high bits: 17 is 0x11 and keeps 1 in each nibble, 33 & 31 is 1, 10 &
  // 7 is 2, and 300 - 256 is 44. In the A5I3 case alpha 128 becomes 16, so the byte is 16 << 3 | 2
  // = 0x82.
  const Case cases[] = {
      {"PLTT16 index 17 stores 1", F::pltt16, 20, entry(17), 0x11},
      {"A3I5 alpha 255, index 33", F::a3i5, 40, entry(33, 255), 0xE1},
      {"A5I3 alpha 128, index 2", F::a5i3, 8, entry(2, 128), 0x82},
      {"A5I3 index 10 stores 2", F::a5i3, 16, entry(10, 0), 0x02},
      {"PLTT256 index 300 stores 44", F::pltt256, 400, entry(300), 44},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes out = encode(solid_image(8, 8, c.pixel), c.format, 1, indexed_palette(c.palette_entries));
    EXPECT_EQ(out, Bytes{c.byte});
  }
}

TEST(Encode, AlphaQuantisesByRounding) {
  // With a single black entry the index bits are 0, and the byte carries the alpha alone.
  const Bytes pal = indexed_palette(1);
  for (int a = 0; a < 256; ++a) {
    const auto alpha = static_cast<std::uint8_t>(a);
    const Bytes a3i5 = encode(solid_image(8, 8, {0, 0, 0, alpha}), F::a3i5, 1, pal);
    // No value of a falls exactly halfway between two steps: 14 * a is even and an odd multiple of
    // 255 is odd. The way lround treats halves therefore does not matter.
    EXPECT_EQ(a3i5[0] >> 5, std::lround(a * 7.0 / 255.0)) << a;
    const Bytes a5i3 = encode(solid_image(8, 8, {0, 0, 0, alpha}), F::a5i3, 1, pal);
    EXPECT_EQ(a5i3[0] >> 3, std::lround(a * 31.0 / 255.0)) << a;
  }
  // Neighbouring alphas on either side of a rounding step: 18 * 7 / 255 is 0.49 and gives 0, while
  // 19 gives 0.52 and so 1.
  const int a3i5_edges[][2] = {{18, 0}, {19, 1}, {54, 1}, {55, 2}, {127, 3}, {128, 4}, {236, 6}, {237, 7}};
  for (const auto& e : a3i5_edges) {
    const Bytes out = encode(solid_image(8, 8, {0, 0, 0, static_cast<std::uint8_t>(e[0])}), F::a3i5, 1, pal);
    EXPECT_EQ(out[0] >> 5, e[1]) << e[0];
  }
}

TEST(Encode, DirectWordsCarryAlphaInBit15) {
  struct Case {
    Rgba pixel;
    Bytes bytes;
  };
  // Alpha becomes one bit, clear at 127 and set at 128, and a clear pixel keeps its colour. The
  // last case narrows 128 to 16 in each component, which makes 0x4210, and bit 15 turns it into
  // 0xC210, stored as 0x10, 0xC2.
  const Case cases[] = {
      {{255, 0, 0, 0}, {0x1F, 0x00}},       {{0, 0, 255, 255}, {0x00, 0xFC}},
      {{255, 255, 255, 127}, {0xFF, 0x7F}}, {{255, 255, 255, 128}, {0xFF, 0xFF}},
      {{128, 128, 128, 200}, {0x10, 0xC2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.pixel);
    EXPECT_EQ(encode(solid_image(8, 8, c.pixel), F::direct, 2, {}), c.bytes);
  }
}

TEST(Encode, EmptyPaletteGivesIndexZero) {
  const RgbaImage img = solid_image(8, 8, {200, 100, 50, 255});
  // Without entries to search, the index is 0 and no refusal follows. The alpha fields are still
  // written: 7 << 5 is 0xE0 and 31 << 3 is 0xF8.
  EXPECT_EQ(encode(img, F::pltt16, 32, {}), Bytes(32, 0));
  EXPECT_EQ(encode(img, F::a3i5, 64, {}), Bytes(64, 0xE0));
  EXPECT_EQ(encode(img, F::a5i3, 64, {}), Bytes(64, 0xF8));
}

TEST(Encode, PalettedFormatsIgnoreAlpha) {
  // A clear black pixel goes to the entry nearest black, not to entry 0.
  const Bytes pal = testing::words({0x7FFF, 0x0421, 0x001F});
  // Entry 1 is (8, 8, 8), the nearest to black, and index 1 in all four texels makes 0x55.
  EXPECT_EQ(encode(solid_image(8, 8, {0, 0, 0, 0}), F::pltt4, 1, pal), Bytes{0x55});
}

TEST(PackIndices, FirstTexelInTheLowestBits) {
  EXPECT_EQ(pack_indices({1, 2, 3, 0}, 2), Bytes{0x39});
  EXPECT_EQ(pack_indices({10, 5}, 4), Bytes{0x5A});
  // Bits above the field are dropped, so 6 is stored as 2 in two bits.
  EXPECT_EQ(pack_indices({6, 0, 0, 0}, 2), Bytes{0x02});
  EXPECT_EQ(pack_indices({0x1AB}, 8), Bytes{0xAB});
  // Five texels of two bits need a second byte, whose unused high bits stay 0. The first byte is 1
  // + 8 + 48 + 64 = 0x79.
  EXPECT_EQ(pack_indices({1, 2, 3, 1, 2}, 2), (Bytes{0x79, 0x02}));
  EXPECT_TRUE(pack_indices({}, 4).empty());
  // Three bits do not divide a byte evenly; that width is an error of the caller and throws.
  EXPECT_THROW(pack_indices({1}, 3), PreconditionError);
}

// Decoding, then encoding against the same palette, gives back the texel bytes.
TEST(RoundTrip, DecodeThenEncodeGivesTheSameTexels) {
  struct Case {
    F format;
    std::size_t palette_entries;  // every index of the format below this
    std::size_t bytes_per_8x8;
    bool flag;
  };
  // Each palette has an entry for every index its format can hold and no two are alike, so the
  // nearest entry to a decoded pixel is the one it came from. With the flag, entry 0 decodes as
  // clear but keeps its colour, so it is found again too.
  const Case cases[] = {
      {F::a3i5, 32, 64, false},    {F::a3i5, 32, 64, true},    {F::pltt4, 4, 16, false},
      {F::pltt4, 4, 16, true},     {F::pltt16, 16, 32, false}, {F::pltt16, 16, 32, true},
      {F::pltt256, 256, 64, true}, {F::a5i3, 8, 64, false},    {F::direct, 0, 128, false},
  };
  std::mt19937 random(11);
  for (const Case& c : cases) {
    for (const std::uint32_t height : {8u, 32u}) {
      SCOPED_TRACE(::testing::Message() << get_format_name(static_cast<int>(c.format))
                                        << (c.flag ? " flag" : "") << " 16x" << height);
      // A width of 16 is two blocks of 8 x 8: PLTT4 at height 32 takes 16 * 2 * 32 / 8 = 128
      // bytes.
      const std::size_t image_bytes = c.bytes_per_8x8 * 2 * height / 8;
      Bytes tex(image_bytes + 3);  // three bytes past the image come back as 0
      for (auto& b : tex) b = static_cast<std::uint8_t>(random());
      const Bytes pal = indexed_palette(c.palette_entries);
      const std::uint32_t param = make_tex_param(c.format, 16, height, c.flag);
      const auto tex_len = static_cast<std::uint32_t>(tex.size());

      const auto img = decode_to_image(tex, pal, param, tex_len, static_cast<std::uint32_t>(pal.size()), 0);
      ASSERT_TRUE(img.ok());
      const auto back = encode_texels(*img, param, tex_len, pal);
      ASSERT_TRUE(back.ok());
      // The decoder has no pixels for the three surplus bytes, so the encoder can fill them only
      // with padding.
      Bytes expected(tex.begin(), tex.begin() + static_cast<std::ptrdiff_t>(image_bytes));
      expected.resize(tex.size(), 0);
      EXPECT_EQ(*back, expected);
    }
  }
}

TEST(Encode, LimitsAreCheckedBeforeAllocating) {
  const RgbaImage small = RgbaImage::blank(8, 8);
  // The image does not match the texture size either, so the exception shows that the limit is
  // tested before the wrong_size refusal.
  EXPECT_THROW(encode_texels(small, make_tex_param(F::pltt16, 262144, 8192), 32, {}), Failure);
  EXPECT_THROW(encode_texels(small, make_tex_param(F::pltt16, 8, 8), 0xFFFFFFFF, {}), Failure);
  // The largest tex_len itself is allowed; the image fills 32 bytes of it and the rest is padding.
  EXPECT_NO_THROW(encode_texels(small, make_tex_param(F::pltt16, 8, 8), MAX_TEXEL_BYTES, {}));
}

}  // namespace
}  // namespace quibor
