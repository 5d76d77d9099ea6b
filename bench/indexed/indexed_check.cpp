// indexed_check TMPDIR ARCHIVE... (a .spa, or a NARC: each particle archive it holds)
// For every paletted texture: the indexed export read by libpng's own RGBA transform against the
// plain export; the indexed export imported back (nothing may change, and the archive must stay
// byte for byte); and one pixel of the plain and of the indexed export painted by ImageMagick's
// convert (QUIBOR_CONVERT, default /usr/bin/convert), imported with a new palette: every colour
// the edited image shows (as convert saved it) must come back exactly, or the import must say the palette
// could not hold them. Prints each failure, then the counts; exit 1 when anything failed.
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "archive/file_io.h"
#include "archive/narc.h"
#include "codec/rgb555.h"
#include "editor/document.h"
#include "editor/quality.h"
#include "exchange/png_io.h"

namespace {

using namespace quibor;

struct Counts {
  std::size_t archives = 0, identical = 0;
  std::size_t textures = 0, written_rgba = 0, rgba_equal = 0, unchanged = 0;
  std::size_t edits = 0, edits_indexed = 0, exact = 0, limit_line = 0, by_colours = 0, lost = 0,
              not_edited = 0;
  std::size_t failures = 0;
};

Counts counts;

void fail(const std::string& where, const std::string& what) {
  std::printf("FAIL %s: %s\n", where.c_str(), what.c_str());
  ++counts.failures;
}

std::optional<RgbaImage> libpng_rgba(const Bytes& file) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_memory(&image, file.data(), file.size()) == 0) return std::nullopt;
  image.format = PNG_FORMAT_RGBA;
  RgbaImage out = RgbaImage::blank(image.width, image.height);
  if (png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr) == 0) return std::nullopt;
  return out;
}

std::string hex(RgbTriple c) {
  char text[8];
  std::snprintf(text, sizeof text, "%02X%02X%02X", c.r, c.g, c.b);
  return text;
}

// Paints the first opaque pixel of `png` with the RGB555 colour farthest from its own, through
// convert; false when the image has no opaque pixel.
bool magick_edit(const std::string& png, const std::string& out, const RgbaImage& img) {
  for (std::uint32_t y = 0; y < img.height; ++y) {
    for (std::uint32_t x = 0; x < img.width; ++x) {
      const std::uint8_t* p = img.at(x, y);
      if (p[3] != 255) continue;
      const RgbTriple inverse{static_cast<std::uint8_t>(255 - p[0]), static_cast<std::uint8_t>(255 - p[1]),
                              static_cast<std::uint8_t>(255 - p[2])};
      const RgbTriple c = rgb555_to_rgb(static_cast<std::uint16_t>(
          c8_to_c5(inverse.r) | c8_to_c5(inverse.g) << 5 | c8_to_c5(inverse.b) << 10));
      const char* convert = std::getenv("QUIBOR_CONVERT");
      const std::string command = std::string(convert ? convert : "/usr/bin/convert") + " '" + png +
                                  "' -fill '#" + hex(c) + "' -draw 'point " + std::to_string(x) + "," +
                                  std::to_string(y) + "' '" + out + "'";
      return std::system(command.c_str()) == 0;  // NOLINT: the tool's own command line
    }
  }
  return false;
}

// Imports the edited `png` into texture `idx` and checks what came back; undoes it after.
void check_edit(Document& doc, std::size_t idx, const std::string& png, const std::string& where) {
  const SourceImage edited = decode_png(read_whole_file(png));
  ++counts.edits;
  if (edited.paletted()) ++counts.edits_indexed;
  const ImportResult result = doc.import_png(idx, png, {});
  if (!result.ok()) return fail(where, "import refused or failed: " + result.failure);
  if (result.indexed_fallback) ++counts.by_colours;
  const auto quality = measure_quality(edited.rgba, *doc.decode(idx));
  if (quality && quality->exact()) {
    ++counts.exact;
  } else if (result.palette_reduction) {
    ++counts.limit_line;
  } else {
    ++counts.lost;
    fail(where, "a colour lost without the palette-limit line");
  }
  if (result.archive_changed()) doc.undo();
}

void check_archive(const std::string& name, const Bytes& bytes, const std::filesystem::path& tmp) {
  Document doc;
  if (!doc.open_bytes(FileSource{name}, bytes).ok()) return;
  ++counts.archives;
  for (std::size_t idx = 0; idx < doc.records().size(); ++idx) {
    const TextureRecord& rec = doc.records()[idx];
    const auto plain = doc.decode(idx);
    if (!is_paletted(parse_tex_param(rec.tex_param).format) || !plain) continue;
    const std::string where = name + " texture " + std::to_string(idx);
    ++counts.textures;
    const auto png = doc.texture_png(idx, PngKind::indexed);
    if (!png->indexed) ++counts.written_rgba;
    const auto through_libpng = libpng_rgba(png->file);
    if (through_libpng && *through_libpng == *plain) {
      ++counts.rgba_equal;
    } else {
      fail(where, "the indexed PNG through libpng's RGBA transform differs from the plain export");
    }
    const std::string indexed_path = (tmp / "indexed.png").string();
    write_whole_file(indexed_path, png->file);
    const Bytes before = doc.bytes();
    const ImportResult back = doc.import_png(idx, indexed_path, {});
    if (back.ok() && back.image_unchanged && doc.bytes() == before) {
      ++counts.unchanged;
    } else {
      fail(where, "the untouched indexed export did not import unchanged");
      if (back.archive_changed()) doc.undo();
    }

    const std::string plain_path = (tmp / "plain.png").string(), edited_path = (tmp / "edited.png").string();
    write_png_file(plain_path, *plain, Sync::later);
    // convert picks the PNG's type itself; PNG8: makes it write an indexed one (binary alpha).
    const struct {
      const std::string& source;
      std::string out;
      const char* what;
    } variants[] = {{plain_path, edited_path, " (plain export)"},
                    {indexed_path, edited_path, " (indexed export)"},
                    {plain_path, "PNG8:" + edited_path, " (plain export, PNG8)"}};
    for (const auto& v : variants) {
      if (!magick_edit(v.source, v.out, *plain)) {
        ++counts.not_edited;
        continue;
      }
      check_edit(doc, idx, edited_path, where + v.what);
    }
  }
  if (doc.bytes() == bytes) {
    ++counts.identical;
  } else {
    fail(name, "the archive changed");
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: indexed_check TMPDIR ARCHIVE...\n");
    return 2;
  }
  const std::filesystem::path tmp = argv[1];
  std::filesystem::create_directories(tmp);
  for (int a = 2; a < argc; ++a) {
    try {
      const Bytes file = read_whole_file(argv[a]);
      if (begins_with_narc(file)) {
        const Narc narc = read_narc(file);
        for (std::size_t m = 0; m < narc.members.size(); ++m) {
          check_archive(std::string(argv[a]) + "#" + std::to_string(m), narc_member(file, narc, m), tmp);
        }
      } else {
        check_archive(argv[a], file, tmp);
      }
    } catch (const std::exception& e) {
      fail(argv[a], e.what());
    }
  }
  const Counts& c = counts;
  std::printf("archives %zu, identical after every indexed export imported back: %zu\n", c.archives,
              c.identical);
  std::printf(
      "paletted textures %zu: written as RGBA %zu, indexed = plain export through libpng %zu, "
      "imported back unchanged %zu\n",
      c.textures, c.written_rgba, c.rgba_equal, c.unchanged);
  std::printf(
      "one-pixel edits by convert %zu (saved indexed by convert %zu, not edited: no opaque pixel %zu): "
      "exact %zu, palette-limit line %zu, lost %zu; went by colours with the line %zu\n",
      c.edits, c.edits_indexed, c.not_edited, c.exact, c.limit_line, c.lost, c.by_colours);
  return c.failures == 0 ? 0 : 1;
}
