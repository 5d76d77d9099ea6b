// The PNG reader on untrusted bytes: the header read alone and the whole decode. The first
// byte picks how the rest becomes a PNG: as is, with every chunk checksum repaired (so
// mutations inside chunks reach the chunk parsers), or built from parameters (every colour
// type, depth, interlacing, palette and tRNS length).
#include <algorithm>
#include <cstdint>
#include <optional>

#include "codec/image.h"
#include "exchange/png_io.h"
#include "fuzz_support.h"

using namespace quibor;
using quibor::fuzz::FuzzInput;

namespace {

constexpr std::size_t ROUND_TRIP_MAX_PIXELS = 256 * 256;

std::optional<PngInfo> header_of(const Bytes& file) {
  try {
    return read_png_info(file);
  } catch (const Failure&) {
    return std::nullopt;
  }
}

std::optional<SourceImage> decoded(const Bytes& file) {
  try {
    return decode_png(file);
  } catch (const Failure&) {
  }
  return std::nullopt;
}

void check_shape(const SourceImage& img, const PngInfo& info) {
  FUZZ_CHECK(img.width == info.width && img.height == info.height && img.color_type == info.color_type);
  const std::size_t pixels = static_cast<std::size_t>(img.width) * img.height;
  FUZZ_CHECK(pixels <= MAX_IMAGE_PIXELS);
  FUZZ_CHECK(img.rgba.width == img.width && img.rgba.height == img.height);
  FUZZ_CHECK(img.rgba.pixels.size() == 4 * pixels);
  if (img.paletted()) {
    FUZZ_CHECK(img.indices.size() == pixels);
    FUZZ_CHECK(img.palette_values.size() % 3 == 0 && img.palette_values.size() <= 3 * 256);
  } else {
    FUZZ_CHECK(img.indices.empty() && img.palette_values.empty());
  }
}

// What we write, we read back unchanged.
void check_round_trip(const RgbaImage& rgba) {
  if (static_cast<std::size_t>(rgba.width) * rgba.height > ROUND_TRIP_MAX_PIXELS) return;
  const SourceImage again = decode_png(encode_png_rgba(rgba));
  FUZZ_CHECK(again.color_type == PNG_COLOR_RGBA && again.rgba == rgba);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  const std::uint8_t mode = in.byte() % 3;
  Bytes file;
  fuzz::SynthPng synth;
  if (mode == 2) {
    synth = fuzz::synth_png(in);
    file = synth.file;
  } else {
    file = in.rest();
    if (mode == 1) fuzz::fix_png_crcs(file);
  }

  const auto info = header_of(file);
  const auto img = decoded(file);
  if (!img) return 0;
  FUZZ_CHECK(info.has_value());
  check_shape(*img, *info);
  if (synth.plain_rgba8) FUZZ_CHECK(std::ranges::equal(img->rgba.pixels, synth.raw_pixels));
  if (synth.plain_palette8) FUZZ_CHECK(img->indices == synth.raw_pixels);
  check_round_trip(img->rgba);
  return 0;
}
