/*
 * Checks the texel decoder at two levels. A deliberately simple decoder, reference_decode, works
 * out each pixel on its own and is compared with decode_to_image on random and exhaustive input.
 * Below that, the vector kernels found by fast_sets are run on the same buffers as the portable
 * kernels and must give identical bytes; these tests are skipped where there are no vector
 * kernels. The random generators have fixed seeds, so a failure comes back on the next run.
 */
#include <gtest/gtest.h>

#include <random>

#include "codec/decode_kernels.h"
#include "codec/rgb555.h"
#include "codec/texel_codec.h"
#include "support/archive_builder.h"
#include "support/image_helpers.h"

namespace quibor {
namespace {

using testing::Rgba;

// The texel layout, pixel by pixel, written as plainly as possible.
RgbaImage reference_decode(ByteView tex, ByteView pal, std::uint32_t tex_param) {
  const TexParam p = parse_tex_param(tex_param);
  RgbaImage img = RgbaImage::blank(p.width, p.height);
  std::vector<Rgba> palette;
  // Takes whole words only: five bytes give two entries, since for k = 2 the test 5 < 5 fails.
  // Entry 0 loses its alpha here when the flag is set, which reaches the PLTT formats alone,
  // because A3I5 and A5I3 take their alpha from the texel.
  for (std::size_t k = 0; 2 * k + 1 < pal.size(); ++k) {
    const RgbTriple c = rgb555_to_rgb(read_u16le(pal, 2 * k));
    palette.push_back({c.r, c.g, c.b, static_cast<std::uint8_t>(k == 0 && p.color0_transparent ? 0 : 255)});
  }
  const int bpp = p.format == TextureFormat::pltt4 ? 2 : p.format == TextureFormat::pltt16 ? 4 : 8;
  for (std::uint32_t n = 0; n < p.width * p.height; ++n) {
    Rgba px{};
    // Texel 5 of PLTT4 starts at bit 10, so it lies in byte 1, and the shift further down is 10 %
    // 8 = 2.
    const std::size_t byte = n * static_cast<std::size_t>(bpp) / 8;
    switch (p.format) {
      case TextureFormat::a3i5:
      case TextureFormat::a5i3: {
        // Skipping the pixel leaves it as blank made it, which is what the decoder must give where
        // the texel data runs out.
        if (byte >= tex.size()) continue;
        const bool a3 = p.format == TextureFormat::a3i5;
        const std::size_t index = tex[byte] & (a3 ? 31 : 7);
        const int alpha = tex[byte] >> (a3 ? 5 : 3);
        // Adding half the divisor makes the integer division round: alpha 2 gives (1020 + 7) / 14
        // = 73, the nearest value to 2 * 255 / 7 = 72.86.
        const auto alpha8 = static_cast<std::uint8_t>(a3 ? (510 * alpha + 7) / 14 : c5_to_c8(alpha));
        // Past the end of the palette the two formats differ: A3I5 leaves the pixel wholly clear,
        // while A5I3 gives black with the texel's own alpha.
        if (index < palette.size())
          px = {palette[index].r, palette[index].g, palette[index].b, alpha8};
        else if (!a3)
          px = {0, 0, 0, alpha8};
        break;
      }
      case TextureFormat::pltt4:
      case TextureFormat::pltt16:
      case TextureFormat::pltt256: {
        if (byte >= tex.size()) continue;
        const std::size_t index =
            (tex[byte] >> (n * static_cast<std::uint32_t>(bpp) % 8)) & ((1u << bpp) - 1);
        if (index < palette.size()) px = palette[index];
        break;
      }
      case TextureFormat::direct: {
        // A pixel needs both bytes of its word, so an odd last byte is left unused.
        if (2 * n + 1 >= tex.size()) continue;
        const std::uint16_t word = read_u16le(tex, 2 * n);
        const RgbTriple c = rgb555_to_rgb(word);
        px = {c.r, c.g, c.b, static_cast<std::uint8_t>((word & 0x8000) != 0 ? 255 : 0)};
        break;
      }
      default:
        continue;
    }
    testing::set_pixel(img, n % p.width, n / p.width, px);
  }
  return img;
}

// Keeps the low eight bits of each number drawn. The generator is taken by reference, so
// successive calls go on with the sequence; adding or reordering a call changes the data of all
// later cases.
Bytes random_bytes(std::mt19937& random, std::size_t n) {
  Bytes out(n);
  for (auto& b : out) b = static_cast<std::uint8_t>(random());
  return out;
}

TEST(DecodeKernels, DecoderMatchesAPlainReferenceOnRandomTexels) {
  std::mt19937 random(5);
  const TextureFormat formats[] = {TextureFormat::a3i5,    TextureFormat::pltt4, TextureFormat::pltt16,
                                   TextureFormat::pltt256, TextureFormat::a5i3,  TextureFormat::direct};
  for (const TextureFormat format : formats) {
    // The sizes fall on both sides of what an index can reach: 3 entries are fewer than PLTT4
    // needs, 9 fewer than PLTT16 and 33 one more than A3I5 can address. The odd sizes also turn on
    // the transparent entry 0.
    for (const std::size_t palette_entries : {0u, 3u, 9u, 33u, 256u}) {
      // An image of 64 x 64 texels takes 1024 bytes as PLTT4, 2048 as PLTT16, 4096 in the one-byte
      // formats and 8192 as DIRECT, so the lengths cover no data, a cut in mid-image, a full image
      // and surplus bytes.
      for (const std::size_t tex_len : {0u, 1u, 7u, 33u, 1000u, 4095u, 6000u, 8192u}) {
        SCOPED_TRACE(::testing::Message() << get_format_name(static_cast<int>(format)) << ", "
                                          << palette_entries << " entries, " << tex_len << " texel bytes");
        const Bytes tex = random_bytes(random, tex_len);
        const Bytes pal = random_bytes(random, 2 * palette_entries);
        const std::uint32_t param = testing::make_tex_param(format, 64, 64, palette_entries % 2 == 1);
        const auto img = decode_to_image(tex, pal, param, static_cast<std::uint32_t>(tex_len),
                                         static_cast<std::uint32_t>(pal.size()), 0);
        // img is dereferenced on the next line, so a refusal has to end the test here.
        ASSERT_TRUE(img.ok());
        ASSERT_TRUE(testing::images_match(reference_decode(tex, pal, param), *img));
      }
    }
  }
}

// The fast kernels widen colour components by arithmetic rather than by table.
TEST(DecodeKernels, EveryDirectWordDecodesAsTheReference) {
  // Words are stored low byte first, and the 65536 of them fill a 256 x 256 image exactly, one
  // pixel for each word.
  Bytes tex;
  for (std::uint32_t word = 0; word < 0x10000; ++word) {
    tex.push_back(static_cast<std::uint8_t>(word & 0xFF));
    tex.push_back(static_cast<std::uint8_t>(word >> 8));
  }
  const std::uint32_t param = testing::make_tex_param(TextureFormat::direct, 256, 256, false);
  const auto img = decode_to_image(tex, {}, param, static_cast<std::uint32_t>(tex.size()), 0, 0);
  ASSERT_TRUE(img.ok());
  EXPECT_TRUE(testing::images_match(reference_decode(tex, {}, param), *img));
}

// The vector sets this build and processor can run: each is compared with the portable one.
std::vector<kernels::NamedKernels> fast_sets() {
  // Relies on decode_kernel_sets listing the portable set first. A change of that order would
  // leave the portable set compared with itself and drop a vector set from the tests.
  auto sets = kernels::decode_kernel_sets();
  sets.erase(sets.begin());  // the portable set itself
  return sets;
}
constexpr const char* NO_FAST_SETS = "no vector kernels in this build or on this processor";

// PLTT256 re-lays its table for a cheaper widening, so every word goes through it too.
TEST(DecodeKernels, EveryWordOfAPltt256TableDecodesAsThePortableKernel) {
  if (fast_sets().empty()) GTEST_SKIP() << NO_FAST_SETS;
  Bytes tex(256);
  // Texel k holds index k, so one call reads each of the 256 table entries once.
  for (std::size_t k = 0; k < tex.size(); ++k) tex[k] = static_cast<std::uint8_t>(k);
  Bytes fast(4 * tex.size()), portable(4 * tex.size());
  for (const auto& set : fast_sets()) {
    // Each round fills the table with the next 256 words, 0 to 255, then 256 to 511 and so on up
    // to 65535, so 256 rounds cover every word.
    for (std::uint32_t first = 0; first < 0x10000; first += 256) {
      kernels::WordTable words;
      for (std::uint32_t k = 0; k < 256; ++k) words[k] = static_cast<std::uint16_t>(first + k);
      set.kernels->pltt256(tex.data(), fast.data(), tex.size(), words);
      kernels::portable_decode_kernels().pltt256(tex.data(), portable.data(), tex.size(), words);
      ASSERT_EQ(fast, portable) << set.name << ", words from " << first;
    }
  }
}

TEST(DecodeKernels, FastKernelsAgreeWithPortableOnes) {
  if (fast_sets().empty()) GTEST_SKIP() << NO_FAST_SETS;
  const auto& portable = kernels::portable_decode_kernels();
  std::mt19937 random(9);
  kernels::ColorTable table;
  // The entries are random in all 32 bits, alpha included, so the kernels are also compared on
  // partly transparent entries.
  for (auto& v : table) v = static_cast<std::uint32_t>(random());
  // A full palette: every entry opaque, as the decoder gives A3I5 (which has a path for it).
  kernels::ColorTable opaque = table;
  // The OR sets the alpha to 255 and leaves the random colour bits as they were.
  for (auto& v : opaque) v |= kernels::pack_rgba(0, 0, 0, 255);
  kernels::WordTable words;
  for (auto& v : words) v = static_cast<std::uint16_t>(random());
  const Bytes tex = random_bytes(random, 4096);
  for (const auto& set : fast_sets()) {
    const auto& fast = *set.kernels;
    // Count is in texels. A multiple of 4 ends PLTT4, with four texels to the byte, on a whole
    // byte. Growing the count from 0 in small steps makes loops that work in larger blocks finish
    // with leftovers of different sizes.
    for (std::size_t count = 0; count <= 300; count += 4) {
      SCOPED_TRACE(::testing::Message() << set.name << ", " << count << " texels");
      // Both buffers are exactly four bytes a texel and are reused by all the formats below. The
      // mismatches are reported with EXPECT, so one failing format does not hide the others.
      Bytes a(4 * count), b(4 * count);
      fast.pltt256(tex.data(), a.data(), count, words);
      portable.pltt256(tex.data(), b.data(), count, words);
      EXPECT_EQ(a, b) << "pltt256";
      for (const auto* t : {&table, &opaque}) {
        fast.a3i5(tex.data(), a.data(), count, *t);
        portable.a3i5(tex.data(), b.data(), count, *t);
        EXPECT_EQ(a, b) << "a3i5" << (t == &opaque ? ", opaque entries" : "");
      }
      fast.a5i3(tex.data(), a.data(), count, table);
      portable.a5i3(tex.data(), b.data(), count, table);
      EXPECT_EQ(a, b) << "a5i3";
      fast.pltt16(tex.data(), a.data(), count, table);
      portable.pltt16(tex.data(), b.data(), count, table);
      EXPECT_EQ(a, b) << "pltt16";
      fast.pltt4(tex.data(), a.data(), count, table);
      portable.pltt4(tex.data(), b.data(), count, table);
      EXPECT_EQ(a, b) << "pltt4";
      fast.direct(tex.data(), a.data(), count);
      portable.direct(tex.data(), b.data(), count);
      EXPECT_EQ(a, b) << "direct";
    }
  }
}

// Every 15-bit colour with either alpha bit, through each set's DIRECT kernel.
TEST(DecodeKernels, EveryDirectWordDecodesAsThePortableKernelInEverySet) {
  if (fast_sets().empty()) GTEST_SKIP() << NO_FAST_SETS;
  Bytes tex;
  for (std::uint32_t word = 0; word < 0x10000; ++word) {
    tex.push_back(static_cast<std::uint8_t>(word & 0xFF));
    tex.push_back(static_cast<std::uint8_t>(word >> 8));
  }
  // Two bytes of texel become four bytes of pixel, hence twice the input size.
  Bytes fast(2 * tex.size()), portable(2 * tex.size());
  // The input is the same for every set, so the portable result is worked out once. The last
  // argument is the number of texels, not of bytes.
  kernels::portable_decode_kernels().direct(tex.data(), portable.data(), 0x10000);
  for (const auto& set : fast_sets()) {
    set.kernels->direct(tex.data(), fast.data(), 0x10000);
    EXPECT_EQ(fast, portable) << set.name;
  }
}

}  // namespace
}  // namespace quibor
