#pragma once
// PNG files in and out over libpng. Stored values are kept: no gamma correction.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "archive/bytes.h"
#include "archive/failure.h"
#include "archive/file_io.h"
#include "codec/image.h"

namespace quibor {

// PNG colour types as stored in the header.
inline constexpr int PNG_COLOR_GREY = 0;
inline constexpr int PNG_COLOR_RGB = 2;
inline constexpr int PNG_COLOR_PALETTE = 3;
inline constexpr int PNG_COLOR_GREY_ALPHA = 4;
inline constexpr int PNG_COLOR_RGBA = 6;

struct PngInfo {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  int color_type = 0;
  int bit_depth = 0;
};

// A PNG as stored: its colour type and, when paletted, its palette values (r, g, b per entry,
// possibly none) and one index per pixel; plus its RGBA form by the PNG rules.
struct SourceImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  int color_type = 0;
  std::vector<std::uint8_t> palette_values;  // flat r, g, b; only for a paletted PNG
  std::vector<std::uint8_t> indices;         // width * height; only for a paletted PNG
  RgbaImage rgba;
  std::vector<std::uint8_t> palette_alphas;  // one per palette entry: its tRNS alpha, else 255
  int bit_depth = 8;                         // as stored: 1, 2, 4, 8 or 16

  bool paletted() const { return color_type == PNG_COLOR_PALETTE; }
};

// A paletted image to write: one index per pixel into `palette` (r, g, b, a per entry).
struct IndexedImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  int bit_depth = 8;  // 1, 2, 4 or 8: every index and the palette's length fit in it
  std::vector<std::array<std::uint8_t, 4>> palette;
  std::vector<std::uint8_t> indices;  // width * height
};

// Reads the header only: the size and colour type, without decoding any pixel. Throws Failure.
PngInfo read_png_info(ByteView file);

// Decodes a whole PNG. Throws Failure for a broken file or one past MAX_IMAGE_PIXELS
// (checked from the header before any pixel buffer is made).
SourceImage decode_png(ByteView file);

// How many times decode_png ran in this process: tests count that an import decodes once.
std::uint64_t png_decode_count();

// The bytes of a PNG file (held by the caller) and their decoding, made once when first asked
// for: an import checks the header, decodes, compares and measures the quality from one decoding.
class PngFile {
 public:
  explicit PngFile(ByteView file) : file_(file) {}
  ByteView bytes() const { return file_; }
  // Throw Failure as read_png_info and decode_png do; a decoding that failed is tried again.
  PngInfo info() const { return read_png_info(file_); }
  const SourceImage& image() const;

 private:
  ByteView file_;
  mutable std::optional<SourceImage> image_;
};

// The PNG bytes of `img`: colour type 6, 8 bits per channel. Throws Failure for an empty image
// and PreconditionError when its pixels do not match its size.
Bytes encode_png_rgba(const RgbaImage& img);

// The PNG bytes of `img`: colour type 3 at its bit depth, a PLTE of its palette and a tRNS up
// to the last entry that is not opaque (none when all are). Throws Failure for an empty image
// and PreconditionError for indices or a palette that do not fit the bit depth or size.
Bytes encode_png_indexed(const IndexedImage& img);

// Writes `img` as a PNG through write_whole_file. Throws Failure.
void write_png_file(const std::string& path, const RgbaImage& img, Sync sync = Sync::now);

}  // namespace quibor
