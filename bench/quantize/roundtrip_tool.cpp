// roundtrip_tool ARCHIVE.spa...
// For every paletted texture of the archives: exports it (decode, PNG), makes each small edit a
// user might (the RGB of the clear pixels set to black; one visible pixel painted with another
// visible colour; one alpha lowered by 1), imports the edited PNG with a new palette and decodes
// the result. Counts the textures where every visible pixel came back with its own colour
// (RGB555-rounded) whenever the visible colours fit in the slots the import leaves them.
// Prints one line per failing edit, then the totals.
#include <algorithm>
#include <cstdio>
#include <exception>
#include <functional>
#include <set>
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

struct Edit {
  const char* name;
  std::function<bool(RgbaImage&)> apply;  // false when the edit has nothing to change
};

std::size_t pixel_count(const RgbaImage& img) {
  return img.pixels.size() / 4;
}

std::uint32_t color_key(const std::uint8_t* px) {
  return (std::uint32_t{px[0]} << 16) | (std::uint32_t{px[1]} << 8) | px[2];
}

std::vector<Edit> edits() {
  return {
      {"clear RGB to black",
       [](RgbaImage& img) {
         bool changed = false;
         for (std::size_t i = 0; i < pixel_count(img); ++i) {
           std::uint8_t* px = img.pixels.data() + 4 * i;
           if (px[3] != 0 || color_key(px) == 0) continue;
           px[0] = px[1] = px[2] = 0;
           changed = true;
         }
         return changed;
       }},
      {"one pixel repainted",
       [](RgbaImage& img) {
         std::uint8_t* first = nullptr;
         for (std::size_t i = 0; i < pixel_count(img); ++i) {
           std::uint8_t* px = img.pixels.data() + 4 * i;
           if (px[3] == 0) continue;
           if (!first) {
             first = px;
           } else if (color_key(px) != color_key(first)) {
             std::copy(px, px + 3, first);
             return true;
           }
         }
         return false;
       }},
      {"one alpha lowered",
       [](RgbaImage& img) {
         for (std::size_t i = 0; i < pixel_count(img); ++i) {
           std::uint8_t* px = img.pixels.data() + 4 * i;
           if (px[3] == 0) continue;
           --px[3];
           return true;
         }
         return false;
       }},
  };
}

// The slots the visible colours can have: those the texel index reaches, less slot 0 in a PLTT
// texture that draws colour 0 as transparent.
std::size_t room_for_visible(const TextureRecord& rec) {
  const TexParam p = parse_tex_param(rec.tex_param);
  const std::size_t slots = rec.pal_len / 2;
  const bool packs = p.format == TextureFormat::pltt4 || p.format == TextureFormat::pltt16 ||
                     p.format == TextureFormat::pltt256;
  return std::min(slots, (std::size_t{1} << index_bits(p.format))) -
         (p.color0_transparent && packs && slots > 1 ? 1 : 0);
}

std::size_t visible_colors(const RgbaImage& img) {
  std::set<std::uint32_t> seen;
  for (std::size_t i = 0; i < pixel_count(img); ++i) {
    if (img.pixels[4 * i + 3] != 0) seen.insert(color_key(img.pixels.data() + 4 * i));
  }
  return seen.size();
}

// Visible pixels of `want` that `got` shows in another colour, or not at all.
std::size_t lost_pixels(const RgbaImage& want, const RgbaImage& got) {
  std::size_t lost = 0;
  for (std::size_t i = 0; i < pixel_count(want); ++i) {
    const std::uint8_t* w = want.pixels.data() + 4 * i;
    const std::uint8_t* g = got.pixels.data() + 4 * i;
    if (w[3] == 0) continue;
    bool same = g[3] != 0;
    for (int c = 0; c < 3; ++c) same = same && g[c] == c5_to_c8(c8_to_c5(w[c]));
    lost += same ? 0 : 1;
  }
  return lost;
}

struct Totals {
  std::size_t textures = 0;
  std::size_t kept_all = 0;
  std::size_t too_many_colors = 0;  // textures with an edit whose colours did not fit
  std::size_t imports = 0;
  std::size_t imports_lost = 0;
};

void run_texture(const std::string& name, const Bytes& data, const TextureRecord& rec, std::size_t idx,
                 Totals& totals) {
  const auto image = decode_to_image(read_texel_area(data, rec), rec.pal_data, rec.tex_param, rec.tex_len,
                                     rec.pal_len, rec.t44_len);
  if (!image || rec.pal_len < 2) return;
  ++totals.textures;
  bool kept = true, fits = true;
  for (const Edit& edit : edits()) {
    RgbaImage edited = *image;
    if (!edit.apply(edited)) continue;
    const SourceImage src = decode_png(encode_png_rgba(edited));
    const auto update = import_paletted_with_new_palette(src, rec, read_texel_area(data, rec));
    if (!update) continue;
    const std::size_t colors = visible_colors(edited), room = room_for_visible(rec);
    const std::string format = get_format_name(static_cast<int>(parse_tex_param(rec.tex_param).format));
    if (colors > room) {
      if (fits) {
        std::printf("%s texture %zu (%s, %zu slots): %zu visible colours for %zu slots left, not counted\n",
                    name.c_str(), idx, format.c_str(), static_cast<std::size_t>(rec.pal_len / 2), colors,
                    room);
      }
      fits = false;
      continue;
    }
    ++totals.imports;
    const auto back = decode_to_image(update->texel_bytes, *update->pal_data, rec.tex_param, rec.tex_len,
                                      rec.pal_len, rec.t44_len);
    const std::size_t lost = lost_pixels(edited, *back);
    if (lost == 0) continue;
    kept = false;
    ++totals.imports_lost;
    std::printf("%s texture %zu (%s, %zu slots, %zu visible colours, %zu slots left): %s: %zu pixels lost\n",
                name.c_str(), idx, format.c_str(), static_cast<std::size_t>(rec.pal_len / 2), colors, room,
                edit.name, lost);
  }
  totals.kept_all += kept ? 1 : 0;
  totals.too_many_colors += fits ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: roundtrip_tool ARCHIVE.spa...\n");
    return 2;
  }
  Totals totals;
  try {
    for (int a = 1; a < argc; ++a) {
      const Bytes data = read_whole_file(argv[a]);
      const std::vector<TextureRecord> records = scan_texture_blocks(data);
      for (std::size_t i = 0; i < records.size(); ++i) {
        if (is_paletted(parse_tex_param(records[i].tex_param).format))
          run_texture(argv[a], data, records[i], i, totals);
      }
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "roundtrip_tool: %s\n", e.what());
    return 1;
  }
  std::printf(
      "paletted textures tried: %zu; kept every visible colour: %zu; with an edit past the slots: %zu\n",
      totals.textures, totals.kept_all, totals.too_many_colors);
  std::printf("imports where the colours fit: %zu; of them losing a colour: %zu\n", totals.imports,
              totals.imports_lost);
  return 0;
}
