// Decoding and scanning against the memory passes they are measured by:
//   decode of a 1024x1024 texture  vs  memset of a 1024x1024 RGBA buffer  (target <= 2x)
//   scan of a 64 MiB buffer         vs  one memchr pass over it            (target <= 1.5x)
// After the runs the ratios are printed, one line per format.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "codec/texel_codec.h"

namespace {

using namespace quibor;

constexpr std::uint32_t SIDE = 1024;
constexpr std::size_t RGBA_BYTES = std::size_t{SIDE} * SIDE * 4;
constexpr std::size_t SCAN_BYTES = std::size_t{64} << 20;

const char* const FORMAT_NAMES[] = {"NONE",    "A3I5",    "PLTT4", "PLTT16",
                                    "PLTT256", "COMP4x4", "A5I3",  "DIRECT"};

Bytes random_bytes(std::size_t n, std::uint32_t seed) {
  std::mt19937 random(seed);
  Bytes out(n);
  for (auto& b : out) b = static_cast<std::uint8_t>(random());
  return out;
}

std::uint32_t tex_param_1024(int format) {
  constexpr std::uint32_t EXPONENT = 7;  // 8 << 7 = 1024
  return static_cast<std::uint32_t>(format) | (EXPONENT << 4) | (EXPONENT << 8);
}

void bm_memset_rgba(benchmark::State& state) {
  std::vector<std::uint8_t> buffer(RGBA_BYTES);
  int value = 0;
  for (auto _ : state) {
    std::memset(buffer.data(), value++ & 0xFF, buffer.size());
    benchmark::DoNotOptimize(buffer.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(bm_memset_rgba)->Name("memset_rgba_1024")->Unit(benchmark::kMicrosecond);

void bm_decode(benchmark::State& state) {
  const int format = static_cast<int>(state.range(0));
  const Bytes texels = random_bytes(std::size_t{SIDE} * SIDE * 2, 1);
  const Bytes palette = random_bytes(512, 2);
  const std::uint32_t param = tex_param_1024(format);
  for (auto _ : state) {
    auto img = decode_to_image(texels, palette, param, static_cast<std::uint32_t>(texels.size()), 512, 0);
    benchmark::DoNotOptimize(img->pixels.data());
  }
  state.SetLabel(FORMAT_NAMES[format]);
}
BENCHMARK(bm_decode)->DenseRange(0, 7)->Name("decode_1024")->Unit(benchmark::kMicrosecond);

// A few blocks in 64 MiB of other bytes. `random_filler`: bytes of every value, so the magic's
// first byte turns up every 256 bytes on average; otherwise zeros.
Bytes scan_buffer(bool random_filler) {
  Bytes data = random_filler ? random_bytes(SCAN_BYTES, 3) : Bytes(SCAN_BYTES, 0);
  // Keep the filler free of the magic itself so the block count stays known.
  for (std::size_t i = 0; i + 4 <= data.size(); ++i) {
    if (data[i] == 0x20 && data[i + 1] == 0x54 && data[i + 2] == 0x50 && data[i + 3] == 0x53) data[i + 3] = 0;
  }
  data[10] = 8;  // header count: more than the blocks present, so the scan runs to the end
  data[11] = 0;
  for (std::size_t k = 1; k <= 4; ++k) {
    const std::size_t at = k * (SCAN_BYTES / 5);
    const std::uint8_t header[32] = {0x20, 0x54, 0x50, 0x53, 0x33, 0x00, 0, 0, 0x00, 0x01, 0, 0, 0, 0, 0, 0,
                                     0x20, 0x00, 0,    0,    0,    0,    0, 0, 0x00, 0x00, 0, 0, 0, 0, 0, 0};
    std::memcpy(data.data() + at, header, sizeof header);
  }
  return data;
}

// One memchr pass that reads the whole 64 MiB: the byte it looks for is not there.
void bm_memchr(benchmark::State& state) {
  const Bytes data(SCAN_BYTES, 0);
  for (auto _ : state) {
    const void* hit = std::memchr(data.data(), 0x20, data.size());
    benchmark::DoNotOptimize(hit);
  }
}

void bm_scan(benchmark::State& state) {
  const Bytes data = scan_buffer(state.range(0) != 0);
  for (auto _ : state) {
    auto records = scan_texture_blocks(data);
    if (records.size() != 4) state.SkipWithError("expected 4 blocks");
    benchmark::DoNotOptimize(records.data());
  }
  state.SetLabel(state.range(0) != 0 ? "random" : "zeros");
}
BENCHMARK(bm_memchr)->Name("memchr_64MiB")->Unit(benchmark::kMicrosecond);
BENCHMARK(bm_scan)->Arg(0)->Arg(1)->Name("scan_64MiB")->Unit(benchmark::kMicrosecond);

// Keeps each benchmark's CPU time per iteration (the median when repeated), next to the usual
// console output. CPU time, because the machines we share run other work at the same time.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> times;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const double seconds = run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
      if (run.run_type == Run::RT_Iteration && times.count(run.run_name.str()) == 0) {
        times[run.run_name.str()] = seconds;
      } else if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
        times[run.run_name.str()] = seconds;
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nRatios (lower is better):\n");
  const auto& t = reporter.times;
  const auto memset_it = t.find("memset_rgba_1024");
  for (int f = 0; f < 8; ++f) {
    const auto it = t.find("decode_1024/" + std::to_string(f));
    if (it != t.end() && memset_it != t.end()) {
      std::printf("  decode %-8s / memset   %5.2f  (target <= 2.00)\n", FORMAT_NAMES[f],
                  it->second / memset_it->second);
    }
  }
  const auto pass = t.find("memchr_64MiB");
  for (const char* arg : {"0", "1"}) {
    const auto scan = t.find(std::string("scan_64MiB/") + arg);
    if (scan != t.end() && pass != t.end()) {
      std::printf("  scan (%s filler) / memchr   %5.2f  (target <= 1.50)\n",
                  arg[0] == '0' ? "zero" : "random", scan->second / pass->second);
    }
  }
  benchmark::Shutdown();
  return 0;
}
