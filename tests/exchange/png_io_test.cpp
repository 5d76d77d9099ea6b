// The PNG reader over every colour type and depth, the writer, and broken or hostile files.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "archive/file_io.h"
#include "exchange/png_io.h"
#include "support/image_helpers.h"

// Largest single allocation through operator new while `track_allocations` is set, so a test
// can show that a hostile header makes us allocate nothing of its claimed size.
namespace {
// Tests the PNG reader and writer on pictures built here. A PngLayout describes a picture as raw
// samples; write_png turns it into a file through libpng, expected_rgba works out the pixels it
// should decode to, and the reader tests compare the two. Broken files start from a valid encoding
// and have bytes cut or patched, with the checksum repaired where the reader has to get past it.
// Replaced global allocation functions note the largest request while this flag is set, so a test
// can show that a refusal came before any large allocation.
bool track_allocations = false;
// A maximum, not a sum. Nothing in the allocator resets it, so a test sets it to 0 before raising
// the flag.
std::size_t largest_allocation = 0;
}  // namespace

// g++ 12 takes the free() below for a mismatch with new once it inlines these, though they
// pair with the malloc() in operator new: kept out of line, and the warning off here.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
// Replaces the allocator for the whole test program, array new included, since the default new[]
// calls it. Asking for 1 byte instead of 0 keeps malloc from answering a valid request with null.
// Memory that a C library takes from malloc directly is not recorded.
[[gnu::noinline]] void* operator new(std::size_t size) {
  // Noted before malloc runs, so a huge request shows even when it fails.
  if (track_allocations && size > largest_allocation) largest_allocation = size;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
// The standard library's temporary buffers come from the nothrow form and go back through the
// sized delete below, so it must allocate from malloc too.
[[gnu::noinline]] void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  if (track_allocations && size > largest_allocation) largest_allocation = size;
  return std::malloc(size == 0 ? 1 : size);
}
// Has to be free(), because both forms of new above take their memory from malloc.
[[gnu::noinline]] void operator delete(void* p) noexcept {
  std::free(p);
}
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}

namespace quibor::testing {
namespace {

// ---- a PNG writer of our own for the fixtures, over libpng's low-level API ---------------------

struct PngLayout {
  std::uint32_t width = 9;  // odd on purpose: packed rows end part-way through a byte
  std::uint32_t height = 9;
  int color_type = PNG_COLOR_TYPE_RGB;
  int bit_depth = 8;
  bool interlaced = false;
  // Must hold width * height * channels values, each below 2^bit_depth; pack_row relies on both.
  std::vector<std::uint16_t> samples;      // channels per pixel, row-major, at bit_depth
  std::vector<png_color> palette;          // for colour type 3
  std::vector<std::uint8_t> trns_alpha;    // tRNS of a paletted image
  // Compared with the stored samples, so it is given at the file's bit depth, not scaled to 8
  // bits.
  std::optional<png_color_16> trns_color;  // tRNS of a grey or RGB image
};

int channels_of(int color_type) {
  switch (color_type) {
    case PNG_COLOR_TYPE_GRAY:
      return 1;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
      return 2;
    case PNG_COLOR_TYPE_RGB:
      return 3;
    case PNG_COLOR_TYPE_RGB_ALPHA:
      return 4;
    default:
      return 1;
  }
}

// One stored row: samples packed most significant bits first, 16-bit samples big-endian.
Bytes pack_row(const PngLayout& layout, std::uint32_t y) {
  const std::size_t per_row = static_cast<std::size_t>(layout.width) * channels_of(layout.color_type);
  // Rounded up to whole bytes: 9 samples of 2 bits are 18 bits, so 3 bytes. The zero fill matters,
  // as samples are ORed in below and the spare bits stay 0.
  Bytes row((per_row * static_cast<std::size_t>(layout.bit_depth) + 7) / 8, 0);
  for (std::size_t i = 0; i < per_row; ++i) {
    const std::uint16_t v = layout.samples[y * per_row + i];
    if (layout.bit_depth == 16) {
      row[2 * i] = static_cast<std::uint8_t>(v >> 8);
      row[2 * i + 1] = static_cast<std::uint8_t>(v);
    } else {
      const std::size_t bit = i * static_cast<std::size_t>(layout.bit_depth);
      // Sample 5 at 2 bits starts at bit 10: byte 1, offset 2, so the shift is 8 - 2 - 2 = 4.
      const auto shift = 8 - layout.bit_depth - static_cast<int>(bit % 8);
      row[bit / 8] = static_cast<std::uint8_t>(row[bit / 8] | (v << shift));
    }
  }
  return row;
}

void append_bytes(png_structp png, png_bytep data, std::size_t size) {
  auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + size);
}

// Plain data only in this frame: libpng may longjmp back here.
bool write_with_libpng(const PngLayout* layout, png_bytepp rows, Bytes* out) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng's default error handling jumps back to this point, and setjmp then returns non-zero.
  // Objects with destructors, such as the rows and the output, belong to write_png, so the jump
  // skips none of them.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, out, append_bytes, nullptr);
  png_set_IHDR(png, info, layout->width, layout->height, layout->bit_depth, layout->color_type,
               layout->interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (!layout->palette.empty()) {
    png_set_PLTE(png, info, layout->palette.data(), static_cast<int>(layout->palette.size()));
  }
  if (!layout->trns_alpha.empty()) {
    png_set_tRNS(png, info, layout->trns_alpha.data(), static_cast<int>(layout->trns_alpha.size()), nullptr);
  }
  if (layout->trns_color) png_set_tRNS(png, info, nullptr, 0, &*layout->trns_color);
  png_write_info(png, info);
  // Takes the full rows of the picture and runs the Adam7 passes itself, so interlaced fixtures
  // need no packing of their own.
  png_write_image(png, rows);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

Bytes write_png(const PngLayout& layout) {
  std::vector<Bytes> stored;
  std::vector<png_bytep> rows;
  // `rows` will hold bare pointers into `stored`, which therefore has to live until libpng is
  // done.
  for (std::uint32_t y = 0; y < layout.height; ++y) stored.push_back(pack_row(layout, y));
  for (Bytes& r : stored) rows.push_back(r.data());
  Bytes out;
  if (!write_with_libpng(&layout, rows.data(), &out)) ADD_FAILURE() << "libpng could not write the fixture";
  return out;
}

// ---- the expected RGBA, by the PNG rules written out independently -----------------------------

std::uint8_t to_8_bits(std::uint16_t v, int depth) {
  // 257 is 65535 / 255. For 0x12FF, or 4863, this gives 4991 / 257 = 19, where taking the high
  // byte would give 18.
  if (depth == 16) return static_cast<std::uint8_t>((v + 128) / 257);  // rounded, not truncated
  // The factor is exact: 255, 85, 17 or 1 for depths 1, 2, 4 and 8, so 2 at two bits becomes 170.
  return static_cast<std::uint8_t>(v * 255 / ((1 << depth) - 1));
}

Rgba expected_pixel(const PngLayout& layout, std::size_t i) {
  const auto channels = static_cast<std::size_t>(channels_of(layout.color_type));
  const std::uint16_t* s = layout.samples.data() + i * channels;
  const auto c = [&](std::size_t k) { return to_8_bits(s[k], layout.bit_depth); };
  switch (layout.color_type) {
    case PNG_COLOR_TYPE_PALETTE: {
      const png_color e = layout.palette[s[0]];
      // tRNS may be shorter than the palette; entries past its end are opaque.
      return {e.red, e.green, e.blue,
              s[0] < layout.trns_alpha.size() ? layout.trns_alpha[s[0]] : std::uint8_t{255}};
    }
    case PNG_COLOR_TYPE_GRAY: {
      // Matched on the stored sample before scaling: at 16 bits, a neighbour that rounds to the
      // same 8-bit value must stay opaque.
      const bool clear = layout.trns_color && layout.trns_color->gray == s[0];
      return {c(0), c(0), c(0), clear ? std::uint8_t{0} : std::uint8_t{255}};
    }
    case PNG_COLOR_TYPE_GRAY_ALPHA:
      return {c(0), c(0), c(0), c(1)};
    case PNG_COLOR_TYPE_RGB: {
      const bool clear = layout.trns_color && layout.trns_color->red == s[0] &&
                         layout.trns_color->green == s[1] && layout.trns_color->blue == s[2];
      return {c(0), c(1), c(2), clear ? std::uint8_t{0} : std::uint8_t{255}};
    }
    default:
      return {c(0), c(1), c(2), c(3)};
  }
}

RgbaImage expected_rgba(const PngLayout& layout) {
  RgbaImage img = RgbaImage::blank(layout.width, layout.height);
  for (std::uint32_t y = 0; y < layout.height; ++y) {
    for (std::uint32_t x = 0; x < layout.width; ++x)
      set_pixel(img, x, y, expected_pixel(layout, y * layout.width + x));
  }
  return img;
}

// ---- fixtures --------------------------------------------------------------------------------

// Samples that walk the whole range of the depth, differently per channel.
PngLayout layout_of(int color_type, int bit_depth, bool interlaced = false) {
  PngLayout layout;
  layout.color_type = color_type;
  layout.bit_depth = bit_depth;
  layout.interlaced = interlaced;
  const std::size_t count = static_cast<std::size_t>(layout.width) * layout.height * channels_of(color_type);
  // This is 65536 at 16 bits, hence the 32-bit type. The modulo below keeps samples in range: at 8
  // bits, sample 40 is 280 + 13 = 293, stored as 37.
  const std::uint32_t levels = 1u << bit_depth;
  for (std::size_t i = 0; i < count; ++i) {
    // 0x12FF-like values tell rounding from truncation in the 16-bit case.
    const std::uint32_t step = bit_depth == 16 ? 4863 : 7;
    layout.samples.push_back(static_cast<std::uint16_t>((i * step + i / 3) % levels));
  }
  return layout;
}

PngLayout paletted(int bit_depth, std::size_t trns_entries, bool interlaced = false) {
  PngLayout layout = layout_of(PNG_COLOR_TYPE_PALETTE, bit_depth, interlaced);
  // One entry for each value a sample can take, so no pixel points past the palette.
  const std::size_t entries = std::size_t{1} << bit_depth;
  for (std::size_t e = 0; e < entries; ++e) {
    layout.palette.push_back(
        {static_cast<png_byte>(e * 37), static_cast<png_byte>(255 - e), static_cast<png_byte>(e * 5)});
  }
  // Alphas step by 60 from 0 and wrap: entry 5 gets 300 - 256 = 44. Entries from trns_entries on
  // get no alpha, which exercises the opaque default.
  for (std::size_t e = 0; e < trns_entries; ++e)
    layout.trns_alpha.push_back(static_cast<std::uint8_t>(e * 60));
  return layout;
}

PngLayout with_trns_color(PngLayout layout, png_color_16 color) {
  layout.trns_color = color;
  return layout;
}

struct ReadCase {
  std::string name;
  PngLayout layout;
};

std::vector<ReadCase> read_cases() {
  // Named because two tRNS cases take their clear colour from the layout's own samples, so at
  // least one pixel matches: samples 12 to 14 of rgb16 are pixel 4. The fields of png_color_16 run
  // index, red, green, blue, grey, which is why the grey value sits last.
  const PngLayout grey8 = layout_of(PNG_COLOR_TYPE_GRAY, 8);
  const PngLayout rgb16 = layout_of(PNG_COLOR_TYPE_RGB, 16);
  return {
      {"grey1", layout_of(PNG_COLOR_TYPE_GRAY, 1)},
      {"grey2", layout_of(PNG_COLOR_TYPE_GRAY, 2)},
      {"grey4", layout_of(PNG_COLOR_TYPE_GRAY, 4)},
      {"grey8", grey8},
      {"grey16", layout_of(PNG_COLOR_TYPE_GRAY, 16)},
      {"grey2_trns", with_trns_color(layout_of(PNG_COLOR_TYPE_GRAY, 2), {0, 0, 0, 0, 2})},
      {"grey8_trns", with_trns_color(grey8, {0, 0, 0, 0, grey8.samples[5]})},
      {"grey_alpha8", layout_of(PNG_COLOR_TYPE_GRAY_ALPHA, 8)},
      {"grey_alpha16", layout_of(PNG_COLOR_TYPE_GRAY_ALPHA, 16)},
      {"rgb8", layout_of(PNG_COLOR_TYPE_RGB, 8)},
      {"rgb16", rgb16},
      {"rgb16_trns", with_trns_color(rgb16, {0, rgb16.samples[12], rgb16.samples[13], rgb16.samples[14], 0})},
      {"rgba8", layout_of(PNG_COLOR_TYPE_RGB_ALPHA, 8)},
      {"rgba16", layout_of(PNG_COLOR_TYPE_RGB_ALPHA, 16)},
      {"palette1", paletted(1, 0)},
      {"palette2_trns", paletted(2, 3)},
      {"palette4", paletted(4, 0)},
      {"palette4_trns", paletted(4, 5)},
      {"palette8", paletted(8, 0)},
      {"palette8_trns", paletted(8, 200)},
      {"rgba8_interlaced", layout_of(PNG_COLOR_TYPE_RGB_ALPHA, 8, true)},
      {"grey4_interlaced", layout_of(PNG_COLOR_TYPE_GRAY, 4, true)},
      {"palette2_interlaced", paletted(2, 2, true)},
  };
}

TEST(PngRead, EveryColourTypeAndDepthGivesRgbaByThePngRules) {
  for (const ReadCase& c : read_cases()) {
    SCOPED_TRACE(c.name);
    const Bytes file = write_png(c.layout);
    const SourceImage img = decode_png(file);
    EXPECT_EQ(img.width, c.layout.width);
    EXPECT_EQ(img.height, c.layout.height);
    EXPECT_EQ(img.color_type, c.layout.color_type);
    EXPECT_TRUE(images_match(expected_rgba(c.layout), img.rgba));
    // The header must report the stored bit depth, although the decoded pixels compared above are
    // 8 bits per channel.
    const PngInfo info = read_png_info(file);
    EXPECT_EQ(info.color_type, c.layout.color_type);
    EXPECT_EQ(info.bit_depth, c.layout.bit_depth);
  }
}

TEST(PngRead, PalettedPngKeepsItsPaletteAndOneIndexBytePerPixel) {
  for (const ReadCase& c : read_cases()) {
    if (c.layout.color_type != PNG_COLOR_TYPE_PALETTE) continue;
    SCOPED_TRACE(c.name);
    const SourceImage img = decode_png(write_png(c.layout));
    ASSERT_TRUE(img.paletted());
    std::vector<std::uint8_t> values;
    for (const png_color& e : c.layout.palette) values.insert(values.end(), {e.red, e.green, e.blue});
    EXPECT_EQ(img.palette_values, values);
    // One byte per pixel at 1, 2 and 4 bits too, so the indices equal the unpacked samples.
    EXPECT_EQ(img.indices, std::vector<std::uint8_t>(c.layout.samples.begin(), c.layout.samples.end()));
  }
}

TEST(PngRead, TruecolourPngHasNoPaletteOrIndices) {
  const SourceImage img = decode_png(write_png(layout_of(PNG_COLOR_TYPE_RGB, 8)));
  EXPECT_FALSE(img.paletted());
  EXPECT_TRUE(img.palette_values.empty());
  EXPECT_TRUE(img.indices.empty());
}

TEST(PngWrite, WrittenImageReadsBackAsRgba8WithEveryByteKept) {
  const RgbaImage img = painted_image(13, 7, [](std::uint32_t x, std::uint32_t y) {
    // Alpha runs from 0 to 198, so multiplying the colours by it and dividing back would lose
    // values, such as red 19 under alpha 11 at x = 1, y = 0.
    return Rgba{static_cast<std::uint8_t>(x * 19), static_cast<std::uint8_t>(y * 37),
                static_cast<std::uint8_t>(x ^ y), static_cast<std::uint8_t>((x + y) * 11)};
  });
  const Bytes file = encode_png_rgba(img);
  const PngInfo info = read_png_info(file);
  EXPECT_EQ(info.color_type, PNG_COLOR_RGBA);
  EXPECT_EQ(info.bit_depth, 8);
  EXPECT_TRUE(images_match(img, decode_png(file).rgba));
}

TEST(PngWrite, FileWriteGoesThroughTheSafeWrite) {
  // The process id keeps test runs side by side from sharing a file.
  const auto path =
      std::filesystem::temp_directory_path() / ("quibor_png_io_" + std::to_string(::getpid()) + ".png");
  const RgbaImage img = solid_image(8, 8, {1, 2, 3, 4});
  write_png_file(path.string(), img);
  EXPECT_TRUE(images_match(img, decode_png(read_whole_file(path.string())).rgba));
  std::filesystem::remove(path);
  // The file is gone by now, so the folders under its name do not exist and the write must fail.
  EXPECT_THROW(write_png_file((path / "no_such_folder" / "x.png").string(), img), Failure);
}

// ---- broken and hostile files ----------------------------------------------------------------

constexpr std::size_t IHDR_DATA = 16;  // after the signature, the IHDR length and type
// The IHDR data is 13 bytes, width and height of four each and then five single bytes, so 16 + 13
// = 29.
constexpr std::size_t IHDR_CRC = 29;

std::uint32_t crc32_of(const Bytes& bytes, std::size_t from, std::size_t to) {
  // PNG's CRC-32 over the half-open range [from, to), one bit at a time, low bit first. A chunk's
  // checksum covers its type and data but not its length, so callers start at the type.
  std::uint32_t crc = 0xFFFFFFFF;
  for (std::size_t i = from; i < to; ++i) {
    crc ^= bytes[i];
    for (int k = 0; k < 8; ++k) crc = (crc & 1) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
  }
  return crc ^ 0xFFFFFFFF;
}

void put_u32be(Bytes& bytes, std::size_t at, std::uint32_t v) {
  for (std::size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

// A small valid PNG whose IHDR (checksum repaired) claims another size.
Bytes claiming_size(std::uint32_t width, std::uint32_t height) {
  Bytes png = encode_png_rgba(solid_image(8, 8, {1, 2, 3, 255}));
  put_u32be(png, IHDR_DATA, width);
  put_u32be(png, IHDR_DATA + 4, height);
  // Comes last because it covers the two sizes just written; the range runs from 12, the chunk
  // type, to 29. With a stale checksum the file would be refused for that and not for its size.
  put_u32be(png, IHDR_CRC, crc32_of(png, IHDR_DATA - 4, IHDR_CRC));
  return png;
}

// Offset of the first IDAT chunk's length field.
std::size_t idat_at(const Bytes& png) {
  for (std::size_t at = 8; at + 8 <= png.size();) {
    const std::uint32_t length = (std::uint32_t{png[at]} << 24) | (std::uint32_t{png[at + 1]} << 16) |
                                 (std::uint32_t{png[at + 2]} << 8) | png[at + 3];
    if (std::string(png.begin() + static_cast<std::ptrdiff_t>(at + 4),
                    png.begin() + static_cast<std::ptrdiff_t>(at + 8)) == "IDAT") {
      return at;
    }
    // Length, type and checksum take 4 bytes each around the data.
    at += 12 + length;
  }
  ADD_FAILURE() << "no IDAT";
  return 0;
}

struct BrokenCase {
  std::string name;
  Bytes file;
  std::string message;
};

std::vector<BrokenCase> broken_cases() {
  const Bytes good = encode_png_rgba(painted_image(16, 16, [](std::uint32_t x, std::uint32_t y) {
    return Rgba{static_cast<std::uint8_t>(x * 16), static_cast<std::uint8_t>(y * 16), 7, 255};
  }));
  const std::size_t idat = idat_at(good);
  Bytes bad_ihdr_crc = good;
  bad_ihdr_crc[IHDR_CRC] ^= 0x01;
  Bytes bad_idat_crc = good;
  // The low two length bytes are enough: 16 rows of 1 + 64 bytes are 1040 bytes before
  // compression, far below 65536.
  const std::uint32_t idat_length = (std::uint32_t{good[idat + 2]} << 8) | good[idat + 3];
  // Flips a bit in the first checksum byte, right after the data, and leaves the data itself
  // intact.
  bad_idat_crc[idat + 8 + idat_length] ^= 0x01;
  const std::string damaged = "The PNG file is truncated or damaged: ";
  // The cut at idat + 20 leaves 12 bytes of pixel data. Dropping the last 12 bytes of the file
  // removes the IEND chunk, which carries no data; the pixels are then complete, yet the file must
  // still be refused.
  return {
      {"empty", {}, "The file is not a PNG image."},
      {"text", Bytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}, "The file is not a PNG image."},
      {"signature only", Bytes(good.begin(), good.begin() + 8), damaged + "unexpected end of file."},
      {"cut in the pixels", Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(idat + 20)),
       damaged + "unexpected end of file."},
      {"no IEND", Bytes(good.begin(), good.end() - 12), damaged + "unexpected end of file."},
      {"IHDR checksum", bad_ihdr_crc, damaged + "IHDR: CRC error."},
      {"IDAT checksum", bad_idat_crc, damaged + "IDAT: CRC error."},
  };
}

TEST(PngRead, BrokenFilesFailSayingWhatIsWrong) {
  for (const BrokenCase& c : broken_cases()) {
    SCOPED_TRACE(c.name);
    try {
      decode_png(c.file);
      ADD_FAILURE() << "no error";
    } catch (const Failure& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

TEST(PngRead, DamagedDeflateDataUnderACorrectChecksumFails) {
  const Bytes good = encode_png_rgba(solid_image(16, 16, {5, 6, 7, 255}));
  const std::size_t idat = idat_at(good);
  const std::uint32_t length = (std::uint32_t{good[idat + 2]} << 8) | good[idat + 3];
  Bytes bad = good;
  // 0xFF opens the deflate data with block type 3, which the format reserves, so inflating fails.
  // The checksum written next covers the type and the new data, so the CRC check passes and the
  // error is left to the decompressor.
  for (std::size_t i = idat + 8 + 2; i < idat + 8 + length; ++i) bad[i] = 0xFF;  // keep the zlib header
  put_u32be(bad, idat + 8 + length, crc32_of(bad, idat + 4, idat + 8 + length));
  EXPECT_THROW(decode_png(bad), Failure);
}

TEST(PngRead, HeaderOfAHugeImageIsReadButDecodingRefusesBeforeAllocating) {
  const Bytes file = claiming_size(100000, 100000);
  const PngInfo info = read_png_info(file);
  EXPECT_EQ(info.width, 100000u);
  EXPECT_EQ(info.height, 100000u);

  // 100000 x 100000 pixels at 4 bytes each are 40 GB. The flag is up around the decode alone, so
  // building the file and reading its header are not measured. EXPECT_THROW catches the exception,
  // so the line lowering the flag is still reached.
  largest_allocation = 0;
  track_allocations = true;
  EXPECT_THROW(decode_png(file), Failure);
  track_allocations = false;
  EXPECT_LT(largest_allocation, std::size_t{1} << 20);
}

TEST(PngRead, ImageAtThePixelLimitIsAllowedAndOnePastIsNot) {
  // 2049 x 2048 is 4196352 pixels, 2048 more than the 4194304 of a 2048 x 2048 image.
  EXPECT_THROW(decode_png(claiming_size(2049, 2048)), Failure);
  // The shifts give 2^30; at four bytes per pixel that is 2^32, which would wrap to 0 in 32-bit
  // arithmetic and slip under a limit.
  EXPECT_THROW(decode_png(claiming_size(1u << 31 >> 1, 1)), Failure);
  // 2048 x 2048 passes the size check, then its data (that of 8x8 pixels) runs out.
  EXPECT_THROW(decode_png(claiming_size(2048, 2048)), Failure);
}

}  // namespace
}  // namespace quibor::testing
