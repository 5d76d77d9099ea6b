// Writes examples/sample.spa: a small archive of synthetic textures, one in every format,
// drawn here so that the repository holds no game data.
//   make_sample <output path>
#include <cmath>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "archive/file_io.h"
#include "codec/rgb555.h"
#include "codec/texel_codec.h"

namespace {

using namespace quibor;

constexpr std::size_t HEADER_BYTES = 16;
constexpr std::size_t COUNT_OFFSET = 10;

// One texture on its way into the archive. The builders fill it by position in braces, so a change
// in the order of the fields changes what their initialisers mean. Only comp4x4_blocks fills t44;
// a vector left empty is written with length 0.
struct Block {
  TextureFormat format;
  std::uint32_t width;
  std::uint32_t height;
  bool color0_transparent;
  Bytes texels;
  Bytes palette;
  Bytes t44;
  std::size_t padding_after;  // bytes of 0xEE between this block and the next
};

// Smallest e for which 8 << e reaches size: 32 gives 2 and 64 gives 3. Sizes up to 8 give 0 and
// sizes between powers of two round up, so only exact powers are described truly.
std::uint32_t exponent_of(std::uint32_t size) {
  std::uint32_t e = 0;
  while ((8u << e) < size) ++e;
  return e;
}

// The width exponent starts at bit 4 and the height exponent at bit 8. The 64x32 sprite has
// exponents 3 and 2, which add 0x30 and 0x200 to the format number.
std::uint32_t tex_param_of(const Block& b) {
  return static_cast<std::uint32_t>(b.format) | (exponent_of(b.width) << 4) | (exponent_of(b.height) << 8) |
         (b.color0_transparent ? COLOR0_TRANSPARENT_MASK : 0u);
}

// Lowest byte first, whatever the machine's own byte order: 0x12345678 is appended as 78 56 34 12.
void put_u32(Bytes& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Clamps before rounding, so values out of range stick at the ends instead of wrapping in the
// cast: -3 gives 0, 300 gives 255 and 127.5 gives 128.
std::uint8_t to_byte(double v) {
  return static_cast<std::uint8_t>(std::lround(std::fmin(255.0, std::fmax(0.0, v))));
}

// Measures from the middle of the pixel, hence the 0.5. In a 32x32 image the four inner pixels are
// all 0.71 away and the corners 21.9.
double distance_from_centre(std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h) {
  const double dx = x + 0.5 - w / 2.0, dy = y + 0.5 - h / 2.0;
  return std::sqrt(dx * dx + dy * dy);
}

// A ramp of n colours from `from` to `to`.
PaletteRgb ramp(std::size_t n, RgbTriple from, RgbTriple to) {
  PaletteRgb out;
  for (std::size_t i = 0; i < n; ++i) {
    // Dividing by n - 1 makes the last colour exactly `to`. A ramp of one colour would divide by
    // zero, so it takes t = 0 and yields `from`.
    const double t = n > 1 ? static_cast<double>(i) / static_cast<double>(n - 1) : 0.0;
    out.push_back({to_byte(from.r + (to.r - from.r) * t), to_byte(from.g + (to.g - from.g) * t),
                   to_byte(from.b + (to.b - from.b) * t)});
  }
  return out;
}

// Every pixel's palette index, in texel order.
template <class Paint>
std::vector<std::uint32_t> index_image(std::uint32_t w, std::uint32_t h, Paint paint) {
  std::vector<std::uint32_t> out;
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) out.push_back(paint(x, y));
  }
  return out;
}

// A3I5: rings of a 32-colour ramp fading out towards the edge.
Block a3i5_rings() {
  Block b{TextureFormat::a3i5, 32, 32, false, {}, {}, {}, 4};
  b.palette = palette_rgb_to_bytes(ramp(32, {255, 40, 40}, {40, 40, 255}), 32);
  for (std::uint32_t y = 0; y < 32; ++y) {
    for (std::uint32_t x = 0; x < 32; ++x) {
      const double d = distance_from_centre(x, y, 32, 32);
      // One ring for each half pixel. Near the corners d * 2 passes 32 (21.9 gives 43), and the
      // remainder, here 11, keeps the index inside five bits.
      const auto index = static_cast<std::uint32_t>(d * 2) % 32;
      // At the corners 7 - 21.9 / 3 falls below zero, which fmax stops at 0; the inner pixels get
      // 6.76, cut to 6.
      const auto alpha = static_cast<std::uint32_t>(std::fmax(0.0, 7.0 - d / 3.0));
      b.texels.push_back(static_cast<std::uint8_t>(alpha << 5 | index));
    }
  }
  return b;
}

// PLTT4: a checkerboard with a border, colour 0 transparent.
Block pltt4_checker() {
  Block b{TextureFormat::pltt4, 32, 32, true, {}, {}, {}, 0};
  b.palette = palette_rgb_to_bytes({{255, 0, 255}, {240, 240, 240}, {60, 60, 60}, {230, 180, 30}}, 4);
  b.texels = pack_indices(index_image(32, 32,
                                      [](std::uint32_t x, std::uint32_t y) -> std::uint32_t {
                                        // The outer ring must be tested first, because its pixels
                                        // would also pass the next test and turn into colour 3.
                                        if (x < 2 || y < 2 || x > 29 || y > 29) return 0;
                                        if (x < 4 || y < 4 || x > 27 || y > 27) return 3;
                                        return ((x / 4) + (y / 4)) % 2 == 0 ? 1 : 2;
                                      }),
                          2);
  return b;
}

// PLTT16: a little sprite, drawn at twice its size, colour 0 transparent.
Block pltt16_sprite() {
  static const char* const ART[16] = {
      "................", "......4444......", "....44333344....", "...4333333334...",
      "..433113311334..", "..431221122134..", ".43312211221334.", ".43331133113334.",
      ".43333333333334.", ".43335555553334.", ".43333555533334.", "..433333333334..",
      "...4433333344...", ".....444444.....", "....66....66....", "...666....666...",
  };
  Block b{TextureFormat::pltt16, 64, 32, true, {}, {}, {}, 12};
  b.palette = palette_rgb_to_bytes({{0, 255, 0},
                                    {255, 255, 255},
                                    {20, 20, 40},
                                    {90, 200, 90},
                                    {30, 100, 40},
                                    {200, 60, 60},
                                    {120, 80, 40},
                                    {250, 250, 120},
                                    {80, 160, 250}},
                                   16);
  b.texels = pack_indices(index_image(64, 32,
                                      [](std::uint32_t x, std::uint32_t y) -> std::uint32_t {
                                        // The sprite fills columns 16 to 47; the 16 columns on
                                        // either side get diagonal stripes of colour 7 on colour
                                        // 8, which the drawing itself doesn't use.
                                        if (x < 16 || x >= 48) return (x + y) % 8 == 0 ? 7 : 8;
                                        // Halving both coordinates doubles the drawing: columns 16
                                        // to 47 map to 0 to 15, and rows 0 to 31 likewise. Pixel
                                        // (28, 0) reads ART[0][6], a '4'.
                                        const char c = ART[y / 2][(x - 16) / 2];
                                        return c == '.' ? 0 : static_cast<std::uint32_t>(c - '0');
                                      }),
                          4);
  return b;
}

// PLTT256: a two-way gradient over 256 colours.
Block pltt256_gradient() {
  Block b{TextureFormat::pltt256, 64, 64, false, {}, {}, {}, 8};
  PaletteRgb colors;
  for (std::uint32_t i = 0; i < 256; ++i) {
    colors.push_back({to_byte((i % 16) * 17.0), to_byte((i / 16) * 17.0), to_byte(255.0 - (i % 16) * 8.0)});
  }
  b.palette = palette_rgb_to_bytes(colors, 256);
  // The 256 colours appear as a 16 by 16 grid of cells, each 4x4 pixels; pixel (5, 9) gets 2 * 16
  // + 1 = 33.
  b.texels = pack_indices(
      index_image(64, 64, [](std::uint32_t x, std::uint32_t y) { return (y / 4) * 16 + x / 4; }), 8);
  return b;
}

// COMP4x4 with compression data: the editor lists it but refuses to show it.
Block comp4x4_blocks() {
  Block b{TextureFormat::comp4x4, 32, 32, false, {}, {}, {}, 4};
  b.palette = palette_rgb_to_bytes(ramp(8, {0, 0, 0}, {255, 255, 255}), 8);
  for (std::uint32_t i = 0; i < 32 * 32 / 4; ++i)
    b.texels.push_back(static_cast<std::uint8_t>(0xE4 ^ (i * 7)));
  // Two bytes for each of the 64 blocks of 4x4 pixels. Only the second byte of every other pair is
  // 0x40, so the blocks alternate between two values.
  for (std::uint32_t i = 0; i < 32 * 32 / 8; ++i)
    b.t44.push_back(static_cast<std::uint8_t>(i % 4 == 1 ? 0x40 : 0));
  return b;
}

// A5I3: rings of 8 colours with 32 alpha steps from the centre outwards.
Block a5i3_rings() {
  Block b{TextureFormat::a5i3, 32, 32, true, {}, {}, {}, 0};
  b.palette = palette_rgb_to_bytes(ramp(8, {250, 220, 60}, {200, 40, 160}), 8);
  for (std::uint32_t y = 0; y < 32; ++y) {
    for (std::uint32_t x = 0; x < 32; ++x) {
      const double d = distance_from_centre(x, y, 32, 32);
      const auto index = static_cast<std::uint32_t>(d / 2) % 8;
      const auto alpha = static_cast<std::uint32_t>(std::fmax(0.0, 31.0 - d * 1.4));
      // Alpha takes the top five bits and the index the low three: the inner pixels have alpha 30
      // and index 0, which makes 0xF0.
      b.texels.push_back(static_cast<std::uint8_t>(alpha << 3 | index));
    }
  }
  return b;
}

// DIRECT: a colour gradient with a transparent hole in the middle.
Block direct_gradient() {
  Block b{TextureFormat::direct, 32, 32, false, {}, {}, {}, 6};
  RgbaImage img = RgbaImage::blank(32, 32);
  for (std::uint32_t y = 0; y < 32; ++y) {
    for (std::uint32_t x = 0; x < 32; ++x) {
      std::uint8_t* px = img.at(x, y);
      px[0] = to_byte(x * 255.0 / 31.0);
      px[1] = to_byte(y * 255.0 / 31.0);
      px[2] = to_byte(255.0 - x * 4.0);
      px[3] = distance_from_centre(x, y, 32, 32) < 6 ? 0 : 255;
    }
  }
  // b.texels is still empty here, which does no harm: tex_param_of reads only the format, the size
  // and the transparency flag. The length asks for two bytes a pixel.
  b.texels = *encode_texels(img, tex_param_of(b), 32 * 32 * 2, {});
  return b;
}

// PLTT16 whose palette holds only five colours: the texels of indices 5 and 6 stay transparent.
Block pltt16_short_palette() {
  Block b{TextureFormat::pltt16, 32, 32, false, {}, {}, {}, 0};
  b.palette =
      palette_rgb_to_bytes({{20, 20, 20}, {200, 30, 30}, {30, 200, 30}, {30, 30, 200}, {220, 220, 220}}, 5);
  b.texels = pack_indices(
      index_image(32, 32, [](std::uint32_t x, std::uint32_t y) { return (x / 4 + y / 4) % 7; }), 4);
  return b;
}

// NONE: a parameter word without texels.
Block none_empty() {
  return Block{TextureFormat::none, 32, 32, false, {}, {}, {}, 4};
}

// Four tag bytes and seven words make a 32-byte header, followed by texels, palette and t44 in the
// order of their lengths.
Bytes block_bytes(const Block& b) {
  Bytes out = {0x20, 0x54, 0x50, 0x53};
  put_u32(out, tex_param_of(b));
  put_u32(out, static_cast<std::uint32_t>(b.texels.size()));
  put_u32(out, 0);
  put_u32(out, static_cast<std::uint32_t>(b.palette.size()));
  put_u32(out, 0);
  put_u32(out, static_cast<std::uint32_t>(b.t44.size()));
  put_u32(out, 0);
  out.insert(out.end(), b.texels.begin(), b.texels.end());
  out.insert(out.end(), b.palette.begin(), b.palette.end());
  out.insert(out.end(), b.t44.begin(), b.t44.end());
  // No length field counts the padding, so the start of the next block can't be worked out from
  // this header alone.
  out.insert(out.end(), b.padding_after, 0xEE);
  return out;
}

Bytes sample_archive() {
  // The first texture is what the editor shows on opening, so it is the most colourful one.
  const std::vector<Block> blocks = {pltt256_gradient(), a3i5_rings(),      pltt4_checker(),
                                     pltt16_sprite(),    none_empty(),      comp4x4_blocks(),
                                     a5i3_rings(),       direct_gradient(), pltt16_short_palette()};
  Bytes out = {'Q', 'S', 'P', 'A', 'S', 'M', 'P', '1'};
  // Zeroes bytes 8 to 15. It has to come before the count is stored, because the vector holds only
  // eight bytes until then.
  out.resize(HEADER_BYTES, 0);
  out[COUNT_OFFSET] = static_cast<std::uint8_t>(blocks.size());
  for (const Block& b : blocks) {
    const Bytes bytes = block_bytes(b);
    out.insert(out.end(), bytes.begin(), bytes.end());
  }
  return out;
}

}  // namespace

// Exit status 2 means wrong usage, 1 that building or writing the archive threw, 0 success.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output .spa>\n", argv[0]);
    return 2;
  }
  try {
    write_whole_file(argv[1], sample_archive());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
