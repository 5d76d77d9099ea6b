// The median-cut quantiser on 256 x 256 images of few and of many colours.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "exchange/palette_sources.h"

namespace {

// Deterministic noise over a smooth field: about as many distinct colours as pixels.
quibor::RgbImage photo_like(std::uint32_t size) {
  quibor::RgbImage img{size, size, {}};
  std::uint32_t state = 12345;
  for (std::uint32_t y = 0; y < size; ++y) {
    for (std::uint32_t x = 0; x < size; ++x) {
      state = state * 1664525u + 1013904223u;
      const auto noise = static_cast<int>(state >> 28) - 8;
      auto channel = [&](std::uint32_t v) {
        return static_cast<std::uint8_t>(std::clamp(static_cast<int>(v) + noise, 0, 255));
      };
      img.pixels.push_back({channel(x), channel(y), channel((x + y) / 2)});
    }
  }
  return img;
}

void BM_photo_like(benchmark::State& state) {
  const quibor::RgbImage img = photo_like(256);
  for (auto _ : state) {
    benchmark::DoNotOptimize(quibor::median_cut_quantize(img, static_cast<int>(state.range(0))));
  }
}
BENCHMARK(BM_photo_like)->Arg(4)->Arg(16)->Arg(256)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
