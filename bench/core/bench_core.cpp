// Decoding and scanning against the memory passes they are measured by:
//   decode of a 1024x1024 texture  vs  memset of a 1024x1024 RGBA buffer  (target <= 2x)
//   scan of a 64 MiB buffer         vs  one memchr pass over it            (target <= 1.5x)
// Two ways, both in CPU time:
//   strict: each in its own loop, so the memset runs on a buffer that stays warm in the cache;
//   paired: the baseline and the subject alternate in one loop, so load from other programs
//           that drifts during the run hits both alike, and both meet the same cache state.
// Two floors, paired with memset the same way, show what no decoder of the kind can beat:
//   PLTT256 table loads: one 32-bit load from a 256-entry table per texel, summed, nothing
//     stored: the least a decoder that looks texels up in memory does (AVX2 has no in-register
//     lookup of 256 entries);
//   DIRECT traffic: the 2 MiB of words read and 4 MiB written by 256-bit stores, no arithmetic.
// Tables of both ratios follow the runs, headed by the kernel set in use ("kernels: avx2"),
// which QUIBOR_KERNELS=avx512|avx2|portable chooses. With repetitions, the ratios use each benchmark's
// fastest repetition: load from other programs only ever adds time, so the fastest is the
// closest to the code's own cost (medians are printed too). Interleaving the repetitions
// spreads a slow spell of the machine over memset and the decoders alike:
//   bench_core [--benchmark_repetitions=10 --benchmark_enable_random_interleaving=true
//               --benchmark_report_aggregates_only=true]
#include <benchmark/benchmark.h>
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "archive/fast_kernels.h"
#include "codec/texel_codec.h"

namespace {

using namespace quibor;

constexpr std::uint32_t SIDE = 1024;
constexpr std::size_t RGBA_BYTES = std::size_t{SIDE} * SIDE * 4;
constexpr std::size_t SCAN_BYTES = std::size_t{64} << 20;
constexpr int BLOCKS_IN_SCAN = 4;

const char* const FORMAT_NAMES[] = {"NONE",    "A3I5",    "PLTT4", "PLTT16",
                                    "PLTT256", "COMP4x4", "A5I3",  "DIRECT"};

double thread_cpu_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Times `baseline` and `subject` alternately, once each per iteration, and sets the counters.
template <class Baseline, class Subject>
void run_paired(benchmark::State& state, Baseline baseline, Subject subject) {
  double base_total = 0, subject_total = 0;
  for (auto _ : state) {
    const double t0 = thread_cpu_seconds();
    baseline();
    const double t1 = thread_cpu_seconds();
    subject();
    const double t2 = thread_cpu_seconds();
    base_total += t1 - t0;
    subject_total += t2 - t1;
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["baseline_us"] = base_total / n * 1e6;
  state.counters["subject_us"] = subject_total / n * 1e6;
  state.counters["ratio"] = base_total > 0 ? subject_total / base_total : 0;
}

double fastest(const std::vector<double>& v) {
  return v.empty() ? 0 : *std::min_element(v.begin(), v.end());
}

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

// One memset of a 1024x1024 RGBA buffer, a new byte each time: the baseline every decode is
// measured by.
struct MemsetPass {
  std::vector<std::uint8_t> buffer = std::vector<std::uint8_t>(RGBA_BYTES);
  int value = 0;
  void operator()() {
    std::memset(buffer.data(), value++ & 0xFF, buffer.size());
    benchmark::DoNotOptimize(buffer.data());
    benchmark::ClobberMemory();
  }
};

void bm_memset(benchmark::State& state) {
  MemsetPass pass;
  for (auto _ : state) pass();
}
BENCHMARK(bm_memset)->Name("memset")->ComputeStatistics("min", fastest)->Unit(benchmark::kMicrosecond);

void bm_decode(benchmark::State& state) {
  const int format = static_cast<int>(state.range(0));
  const Bytes texels = random_bytes(std::size_t{SIDE} * SIDE * 2, 1);
  const Bytes palette = random_bytes(512, 2);
  for (auto _ : state) {
    auto img = decode_to_image(texels, palette, tex_param_1024(format),
                               static_cast<std::uint32_t>(texels.size()), 512, 0);
    benchmark::DoNotOptimize(img->pixels.data());
  }
  state.SetLabel(FORMAT_NAMES[format]);
}
BENCHMARK(bm_decode)
    ->DenseRange(0, 7)
    ->Name("decode")
    ->ComputeStatistics("min", fastest)
    ->Unit(benchmark::kMicrosecond);

void bm_decode_vs_memset(benchmark::State& state) {
  const int format = static_cast<int>(state.range(0));
  const Bytes texels = random_bytes(std::size_t{SIDE} * SIDE * 2, 1);
  const Bytes palette = random_bytes(512, 2);
  const std::uint32_t param = tex_param_1024(format);
  MemsetPass baseline;
  run_paired(state, std::ref(baseline), [&] {
    auto img = decode_to_image(texels, palette, param, static_cast<std::uint32_t>(texels.size()), 512, 0);
    benchmark::DoNotOptimize(img->pixels.data());
  });
  state.SetLabel(FORMAT_NAMES[format]);
}
BENCHMARK(bm_decode_vs_memset)
    ->DenseRange(0, 7)
    ->Name("decode_vs_memset")
    ->ComputeStatistics("min", fastest)
    ->Unit(benchmark::kMicrosecond);

// The PLTT256 lookups alone: the table's entries for every texel, added up in four sums so that
// no sum waits on another.
std::uint32_t table_loads(const Bytes& texels, const std::uint32_t* table) {
  std::uint32_t s0 = 0, s1 = 0, s2 = 0, s3 = 0;
  for (std::size_t i = 0; i + 8 <= texels.size(); i += 8) {
    std::uint64_t b = 0;
    std::memcpy(&b, texels.data() + i, 8);
    s0 += table[b & 255] + table[(b >> 32) & 255];
    s1 += table[(b >> 8) & 255] + table[(b >> 40) & 255];
    s2 += table[(b >> 16) & 255] + table[(b >> 48) & 255];
    s3 += table[(b >> 24) & 255] + table[b >> 56];
  }
  return s0 + s1 + s2 + s3;
}

#if defined(__x86_64__) || defined(__i386__)
// DIRECT's memory traffic: each 32 bytes of words read, 64 bytes of pixels written.
__attribute__((target("avx2"))) void direct_traffic(const std::uint8_t* words, std::uint8_t* out,
                                                    std::size_t count) {
  const __m256i other = _mm256_set1_epi16(0x00FF);
  for (std::size_t i = 0; i + 16 <= count; i += 16) {
    const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(words + 2 * i));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * i), w);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * i + 32), _mm256_xor_si256(w, other));
  }
}
#endif

void bm_floor_vs_memset(benchmark::State& state) {
  const bool traffic = state.range(0) != 0;
  MemsetPass pass;
  const auto baseline = std::ref(pass);
  if (!traffic) {
    const Bytes texels = random_bytes(std::size_t{SIDE} * SIDE, 1);
    const Bytes t = random_bytes(1024, 2);
    std::uint32_t table[256];
    std::memcpy(table, t.data(), sizeof table);
    run_paired(state, baseline, [&] { benchmark::DoNotOptimize(table_loads(texels, table)); });
    state.SetLabel("PLTT256 table loads");
    return;
  }
#if defined(__x86_64__) || defined(__i386__)
  if (!__builtin_cpu_supports("avx2")) {
    state.SkipWithError("no AVX2");
    return;
  }
  const Bytes words = random_bytes(std::size_t{SIDE} * SIDE * 2, 1);
  PixelBytes out(RGBA_BYTES);  // aligned like a decoded image
  run_paired(state, baseline, [&] {
    direct_traffic(words.data(), out.data(), std::size_t{SIDE} * SIDE);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  });
  state.SetLabel("DIRECT traffic");
#else
  state.SkipWithError("not an x86 processor");
#endif
}
BENCHMARK(bm_floor_vs_memset)
    ->Arg(0)
    ->Arg(1)
    ->Name("floor_vs_memset")
    ->ComputeStatistics("min", fastest)
    ->Unit(benchmark::kMicrosecond);

// A few blocks in 64 MiB of other bytes. `random_filler`: bytes of every value, so the magic's
// first byte turns up every 256 bytes on average; otherwise zeros.
Bytes scan_buffer(bool random_filler) {
  Bytes data = random_filler ? random_bytes(SCAN_BYTES, 3) : Bytes(SCAN_BYTES, 0);
  // Keep the filler free of the magic itself so the block count stays known.
  for (std::size_t i = 0; i + 4 <= data.size(); ++i) {
    if (data[i] == 0x20 && data[i + 1] == 0x54 && data[i + 2] == 0x50 && data[i + 3] == 0x53) data[i + 3] = 0;
  }
  data[10] = 2 * BLOCKS_IN_SCAN;  // more than the blocks present, so the scan runs to the end
  data[11] = 0;
  for (std::size_t k = 1; k <= BLOCKS_IN_SCAN; ++k) {
    // A PLTT16 block of 256 texel bytes and a 32-byte palette.
    const std::uint8_t header[32] = {0x20, 0x54, 0x50, 0x53, 0x33, 0x00, 0, 0, 0x00, 0x01, 0, 0, 0, 0, 0, 0,
                                     0x20, 0x00, 0,    0,    0,    0,    0, 0, 0x00, 0x00, 0, 0, 0, 0, 0, 0};
    std::memcpy(data.data() + k * (SCAN_BYTES / (BLOCKS_IN_SCAN + 1)), header, sizeof header);
  }
  return data;
}

void bm_memchr(benchmark::State& state) {
  const Bytes zeros(SCAN_BYTES, 0);
  for (auto _ : state) {
    const void* hit = std::memchr(zeros.data(), 0x20, zeros.size());
    benchmark::DoNotOptimize(hit);
  }
}
BENCHMARK(bm_memchr)->Name("memchr")->ComputeStatistics("min", fastest)->Unit(benchmark::kMillisecond);

void bm_scan(benchmark::State& state) {
  const Bytes data = scan_buffer(state.range(0) != 0);
  for (auto _ : state) {
    auto records = scan_texture_blocks(data);
    benchmark::DoNotOptimize(records.data());
  }
  state.SetLabel(state.range(0) != 0 ? "random filler" : "zero filler");
}
BENCHMARK(bm_scan)
    ->Arg(0)
    ->Arg(1)
    ->Name("scan")
    ->ComputeStatistics("min", fastest)
    ->Unit(benchmark::kMillisecond);

void bm_scan_vs_memchr(benchmark::State& state) {
  const Bytes data = scan_buffer(state.range(0) != 0);
  const Bytes zeros(SCAN_BYTES, 0);
  run_paired(
      state,
      [&] {
        // The byte it looks for is not there, so the pass reads all 64 MiB.
        const void* hit = std::memchr(zeros.data(), 0x20, zeros.size());
        benchmark::DoNotOptimize(hit);
      },
      [&] {
        auto records = scan_texture_blocks(data);
        if (records.size() != BLOCKS_IN_SCAN) state.SkipWithError("expected 4 blocks");
        benchmark::DoNotOptimize(records.data());
      });
  state.SetLabel(state.range(0) != 0 ? "random filler" : "zero filler");
}
BENCHMARK(bm_scan_vs_memchr)
    ->Arg(0)
    ->Arg(1)
    ->Name("scan_vs_memchr")
    ->ComputeStatistics("min", fastest)
    ->Unit(benchmark::kMillisecond);

// Keeps each benchmark's CPU time and paired ratio (the fastest repetition's when repeated)
// next to the usual console output.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> cpu_seconds;
  std::map<std::string, double> ratios;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const std::string name = run.run_name.str();
      const bool first_plain = run.run_type == Run::RT_Iteration && cpu_seconds.count(name) == 0;
      const bool best = run.run_type == Run::RT_Aggregate && run.aggregate_name == "min";
      if (!first_plain && !best) continue;
      cpu_seconds[name] = run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
      const auto it = run.counters.find("ratio");
      if (it != run.counters.end()) ratios[name] = it->second;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  // subject / baseline by CPU time, or 0 when either did not run.
  double strict(const std::string& subject, const std::string& baseline) const {
    const auto s = cpu_seconds.find(subject), b = cpu_seconds.find(baseline);
    return s == cpu_seconds.end() || b == cpu_seconds.end() || b->second <= 0 ? 0 : s->second / b->second;
  }
  double paired(const std::string& name) const {
    const auto it = ratios.find(name);
    return it == ratios.end() ? 0 : it->second;
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // QUIBOR_KERNELS=avx512|avx2|portable picks the set; this names the one that ran.
  const bool vbmi = fast_kernels::features().avx512vbmi;
  std::printf("\nkernels: %s%s\n", fast_kernels::kernel_set_name(), vbmi ? " (PLTT256 by VBMI)" : "");
  std::printf("CPU time ratios, strict and paired (lower is better; 0 = not run):\n");
  for (int f = 0; f < 8; ++f) {
    const std::string arg = "/" + std::to_string(f);
    std::printf("  decode %-8s / memset         %5.2f  %5.2f  (target <= 2.00)\n", FORMAT_NAMES[f],
                reporter.strict("decode" + arg, "memset"), reporter.paired("decode_vs_memset" + arg));
  }
  std::printf("  floor: PLTT256 table loads / memset  %5.2f  (no store, nothing else)\n",
              reporter.paired("floor_vs_memset/0"));
  std::printf("  floor: DIRECT traffic / memset       %5.2f  (no arithmetic)\n",
              reporter.paired("floor_vs_memset/1"));
  for (const char* arg : {"0", "1"}) {
    std::printf("  scan, %-6s filler / memchr  %5.2f  %5.2f  (target <= 1.50)\n",
                arg[0] == '0' ? "zero" : "random", reporter.strict(std::string("scan/") + arg, "memchr"),
                reporter.paired(std::string("scan_vs_memchr/") + arg));
  }
  benchmark::Shutdown();
  return 0;
}
