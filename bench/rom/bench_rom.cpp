// Reading the file system of a ROM image and listing its particle archives, on a 128 MiB image
// shaped like a HeartGold cartridge (bench/rom/synthetic_game.h), from memory and from a file as
// `quibor-spa list` does; the target is well under a second for the listing.
// QUIBOR_BENCH_ROM=path adds the listing of a real image from its file.
//   bench_rom [--benchmark_repetitions=5]
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "archive/file_io.h"
#include "archive/rom_image.h"
#include "synthetic_game.h"

namespace {

using namespace quibor;

constexpr std::size_t IMAGE_BYTES = std::size_t{128} << 20;

const Bytes& synthetic() {
  static const Bytes image = bench::synthetic_game(IMAGE_BYTES);
  return image;
}

void set_counters(benchmark::State& state, const Bytes& image, std::size_t archives) {
  state.counters["image_MiB"] = static_cast<double>(image.size()) / (1 << 20);
  state.counters["archives"] = static_cast<double>(archives);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * image.size()));
}

void bm_read(benchmark::State& state, const Bytes* image) {
  std::size_t files = 0;
  for (auto _ : state) {
    const RomImage rom = read_rom_image(*image);
    files = rom.files.size();
    benchmark::DoNotOptimize(files);
  }
  state.counters["files"] = static_cast<double>(files);
}

void bm_list(benchmark::State& state, const Bytes* image) {
  std::size_t archives = 0;
  for (auto _ : state) {
    const RomImage rom = read_rom_image(*image);
    archives = list_rom_archives(*image, rom).size();
    benchmark::DoNotOptimize(archives);
  }
  set_counters(state, *image, archives);
}

// What `quibor-spa list GAME.nds` does: the whole file read (from the page cache), then listed.
void bm_list_file(benchmark::State& state, const std::string* path) {
  std::size_t archives = 0;
  Bytes image;
  for (auto _ : state) {
    image = read_whole_file(*path);
    const RomImage rom = read_rom_image(image);
    archives = list_rom_archives(image, rom).size();
    benchmark::DoNotOptimize(archives);
  }
  set_counters(state, image, archives);
}

// One member written back in place, as Save does after an edit.
void bm_write_member(benchmark::State& state, const Bytes* source) {
  Bytes image = *source;
  const RomImage rom = read_rom_image(image);
  const RomArchive where = find_rom_archive(image, rom, "a/0/2/9#12");
  const ByteView old_bytes = rom_archive_bytes(image, rom, where);
  Bytes changed(old_bytes.begin(), old_bytes.end());
  for (auto _ : state) {
    changed[100] ^= 1;
    write_rom_archive(image, rom, where, changed);
    benchmark::ClobberMemory();
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  const Bytes* image = &synthetic();
  benchmark::RegisterBenchmark("read file system, 128 MiB", bm_read, image)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("list particle archives, 128 MiB", bm_list, image)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("write one member in place", bm_write_member, image)
      ->Unit(benchmark::kMicrosecond);
  static const std::string file =
      (std::filesystem::temp_directory_path() / ("quibor-bench-rom-" + std::to_string(::getpid()) + ".nds"))
          .string();
  write_whole_file(file, *image);
  benchmark::RegisterBenchmark("read the file and list, 128 MiB", bm_list_file, &file)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  static std::string real;
  if (const char* path = std::getenv("QUIBOR_BENCH_ROM")) {
    real = path;
    const std::string name = "read the file and list, " + real;
    benchmark::RegisterBenchmark(name.c_str(), bm_list_file, &real)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove(file);
  return 0;
}
