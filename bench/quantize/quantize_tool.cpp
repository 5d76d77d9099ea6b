// quantize_tool IN.png COLOURS OUT.png [REPEAT]
// Quantises IN.png with our median cut and writes the result as an RGBA PNG (each pixel its
// palette entry). Prints the entry count and the fastest of REPEAT quantisation times in
// microseconds, PNG reading and writing excluded.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "archive/file_io.h"
#include "exchange/palette_sources.h"
#include "exchange/png_io.h"

namespace {

using quibor::QuantizedImage;
using quibor::RgbaImage;

RgbaImage expand(const QuantizedImage& q) {
  RgbaImage out = RgbaImage::blank(q.width, q.height);
  for (std::size_t i = 0; i < q.indices.size(); ++i) {
    const std::uint8_t* entry = q.palette_values.data() + q.indices[i] * 3u;
    std::uint8_t* px = out.pixels.data() + i * 4;
    px[0] = entry[0];
    px[1] = entry[1];
    px[2] = entry[2];
    px[3] = 255;
  }
  return out;
}

int run(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: quantize_tool IN.png COLOURS OUT.png [REPEAT]\n");
    return 2;
  }
  const int colors = std::atoi(argv[2]);
  const int repeat = argc > 4 ? std::max(1, std::atoi(argv[4])) : 1;
  const quibor::SourceImage src = quibor::decode_png(quibor::read_whole_file(argv[1]));
  QuantizedImage q;
  double best_us = 1e300;
  for (int i = 0; i < repeat; ++i) {
    const auto start = std::chrono::steady_clock::now();
    q = quibor::adaptive_quantize_image(src.rgba, colors);
    const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
    best_us = std::min(best_us, took.count());
  }
  quibor::write_png_file(argv[3], expand(q));
  std::printf("entries=%zu time_us=%.1f\n", q.palette_values.size() / 3, best_us);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "quantize_tool: %s\n", e.what());
    return 1;
  }
}
