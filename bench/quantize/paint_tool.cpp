// paint_tool ARCHIVE.spa|FOLDER...
// For every paletted texture of the archives (a folder stands for its .spa files): exports it
// as a PNG, paints up to 5 of its visible pixels opaque in colours the image already shows, imports
// the PNG with a new palette as the editor does, and counts the palette and texel bytes that
// changed. One line per texture, then the totals; exit status 1 when an import changed a
// palette byte or more texel bytes than pixels were painted.
#include <algorithm>
#include <array>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "archive/file_io.h"
#include "codec/rgb555.h"
#include "codec/texel_codec.h"
#include "exchange/png_io.h"
#include "exchange/texture_import.h"

namespace {

using namespace quibor;

constexpr std::size_t MAX_PAINTED = 5;

std::uint32_t color_key(const std::uint8_t* px) {
  return (std::uint32_t{px[0]} << 16) | (std::uint32_t{px[1]} << 8) | px[2];
}

// Paints up to MAX_PAINTED visible pixels, spread over the image, opaque: each in the colour of
// the next visible pixel of another colour, or in its own where the image shows one colour.
// Gives the number of pixels that changed.
std::size_t paint(RgbaImage& img) {
  std::vector<std::size_t> visible;
  for (std::size_t i = 0; i < img.pixels.size() / 4; ++i) {
    if (img.pixels[4 * i + 3] != 0) visible.push_back(i);
  }
  std::size_t painted = 0;
  for (std::size_t k = 0; k < MAX_PAINTED && k < visible.size(); ++k) {
    std::uint8_t* px = img.pixels.data() + 4 * visible[k * visible.size() / MAX_PAINTED];
    const std::array<std::uint8_t, 4> before{px[0], px[1], px[2], px[3]};
    for (std::size_t j = 1; j < visible.size(); ++j) {
      const std::uint8_t* other =
          img.pixels.data() + 4 * visible[(k * visible.size() / MAX_PAINTED + j) % visible.size()];
      if (color_key(other) == color_key(px)) continue;
      std::copy(other, other + 3, px);
      break;
    }
    px[3] = 255;
    painted += std::equal(before.begin(), before.end(), px) ? 0 : 1;
  }
  return painted;
}

std::size_t bytes_changed(const Bytes& before, const Bytes& after) {
  std::size_t n = before.size() > after.size() ? before.size() - after.size() : after.size() - before.size();
  for (std::size_t i = 0; i < std::min(before.size(), after.size()); ++i) n += before[i] != after[i] ? 1 : 0;
  return n;
}

struct Totals {
  std::size_t textures = 0, painted = 0, palette_changed = 0, texels_over = 0;
  std::size_t palette_bytes = 0, texel_bytes = 0, pixels = 0;
};

void run_texture(const std::string& name, const Bytes& data, const TextureRecord& rec, std::size_t idx,
                 Totals& totals) {
  const Bytes texels = read_texel_area(data, rec);
  const auto image =
      decode_to_image(texels, rec.pal_data, rec.tex_param, rec.tex_len, rec.pal_len, rec.t44_len);
  if (!image || rec.pal_len < 2) return;
  ++totals.textures;
  RgbaImage edited = decode_png(encode_png_rgba(*image)).rgba;
  const std::size_t painted = paint(edited);
  const std::string format = get_format_name(static_cast<int>(parse_tex_param(rec.tex_param).format));
  if (painted == 0) {
    std::printf("%s texture %zu (%s): no pixel to paint\n", name.c_str(), idx, format.c_str());
    return;
  }
  ++totals.painted;
  const SourceImage src = decode_png(encode_png_rgba(edited));
  const auto update = import_paletted_with_new_palette(src, rec, texels);
  if (!update) return;
  Bytes old_texels = texels;
  old_texels.resize(rec.tex_len, 0);
  const std::size_t pal = bytes_changed(rec.pal_data, *update->pal_data);
  const std::size_t tex = bytes_changed(old_texels, update->texel_bytes);
  totals.palette_bytes += pal;
  totals.texel_bytes += tex;
  totals.pixels += painted;
  totals.palette_changed += pal ? 1 : 0;
  totals.texels_over += tex > painted ? 1 : 0;
  std::printf(
      "%s texture %zu (%s, %u slots): %zu pixels painted; palette bytes changed %zu, texel bytes "
      "changed %zu\n",
      name.c_str(), idx, format.c_str(), rec.pal_len / 2, painted, pal, tex);
}

std::vector<std::string> archives(int argc, char** argv) {
  std::vector<std::string> out;
  for (int a = 1; a < argc; ++a) {
    if (std::filesystem::is_directory(argv[a])) {
      std::vector<std::string> found;
      for (const auto& e : std::filesystem::directory_iterator(argv[a])) {
        if (e.path().extension() == ".spa") found.push_back(e.path().string());
      }
      std::sort(found.begin(), found.end());
      out.insert(out.end(), found.begin(), found.end());
    } else {
      out.push_back(argv[a]);
    }
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: paint_tool ARCHIVE.spa|FOLDER...\n");
    return 2;
  }
  Totals totals;
  try {
    for (const std::string& path : archives(argc, argv)) {
      const Bytes data = read_whole_file(path);
      const std::vector<TextureRecord> records = scan_texture_blocks(data);
      const std::string name = std::filesystem::path(path).filename().string();
      for (std::size_t i = 0; i < records.size(); ++i) {
        if (is_paletted(parse_tex_param(records[i].tex_param).format))
          run_texture(name, data, records[i], i, totals);
      }
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "paint_tool: %s\n", e.what());
    return 1;
  }
  std::printf("paletted textures: %zu; painted and imported: %zu (%zu pixels)\n", totals.textures,
              totals.painted, totals.pixels);
  std::printf("palette bytes changed: %zu, in %zu textures\n", totals.palette_bytes, totals.palette_changed);
  std::printf("texel bytes changed: %zu; textures with more changed texel bytes than painted pixels: %zu\n",
              totals.texel_bytes, totals.texels_over);
  return totals.palette_changed == 0 && totals.texels_over == 0 ? 0 : 1;
}
