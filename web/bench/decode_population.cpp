// Decodes every texture of the archives named (NARC members too) again and again and prints the
// time of one pass over them all: the same program built natively and for WebAssembly (run
// under node), so the two can be set side by side.
//   decode_population [--passes N] FILE...
#include <chrono>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "archive/file_io.h"
#include "archive/narc.h"
#include "codec/texel_codec.h"

namespace {

using namespace quibor;

struct Archive {
  Bytes bytes;
  std::vector<TextureRecord> records;
};

void add(std::vector<Archive>& archives, Bytes bytes) {
  std::vector<TextureRecord> records = scan_texture_blocks(bytes);
  if (!records.empty()) archives.push_back({std::move(bytes), std::move(records)});
}

}  // namespace

int main(int argc, char** argv) {
  int passes = 200;
  std::vector<Archive> archives;
  try {
    for (int i = 1; i < argc; ++i) {
      const std::string arg = argv[i];
      if (arg == "--passes" && i + 1 < argc) {
        passes = std::stoi(argv[++i]);
        continue;
      }
      Bytes file = read_whole_file(arg);
      if (begins_with_narc(file)) {
        const Narc narc = read_narc(file);
        for (std::size_t m = 0; m < narc.members.size(); ++m) add(archives, narc_member(file, narc, m));
      } else {
        add(archives, std::move(file));
      }
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "decode_population: %s\n", e.what());
    return 1;
  }
  std::size_t textures = 0;
  std::uint64_t pixels = 0;
  const auto pass = [&] {
    for (const Archive& a : archives) {
      for (const TextureRecord& rec : a.records) {
        const auto image = decode_to_image(read_texel_area(a.bytes, rec), rec.pal_data, rec.tex_param,
                                           rec.tex_len, rec.pal_len, rec.t44_len);
        if (image) pixels += std::uint64_t{image->width} * image->height;
        ++textures;
      }
    }
  };
  pass();  // warm
  textures = 0;
  pixels = 0;
  const auto start = std::chrono::steady_clock::now();
  for (int p = 0; p < passes; ++p) pass();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%zu archives, %zu textures, %.1f Mpixel per pass; %.3f ms per pass, %.1f Mpixel/s\n",
              archives.size(), textures / static_cast<std::size_t>(passes),
              static_cast<double>(pixels) / passes / 1e6, seconds * 1e3 / passes,
              static_cast<double>(pixels) / seconds / 1e6);
  return 0;
}
