#include "editor/notes.h"

#include <algorithm>
#include <exception>
#include <variant>

#include "archive/file_io.h"
#include "archive/text_format.h"
#include "archive/utf8_path.h"
#include "editor/quality.h"
#include "editor/texts.h"
#include "exchange/png_io.h"

namespace quibor {

namespace {

constexpr std::string_view CUT_SHORT = "{}: the header says {}, {} found; the file may be cut short";
constexpr std::string_view RUNS_PAST_END =
    "{}: texture {} runs past the end of the file ({} of its {} missing)";
constexpr std::string_view QUALITY = "Quality: {}";
constexpr std::string_view PALETTE_REDUCED = "Palette: {}{}; the image's {} colours were reduced to {}.";

std::string num(std::uint64_t v) {
  return std::to_string(v);
}

// "Palette: 2 slots (1 kept for transparency); the image's 37 colours were reduced to 1."
std::string reduction_text(const PaletteReduction& r) {
  const std::string held = num(r.palette_slots) + (r.palette_slots == 1 ? " slot" : " slots");
  const std::string kept = r.reserved ? " (" + num(r.reserved) + " kept for transparency)" : "";
  return texts::fill(PALETTE_REDUCED, {held, kept, num(r.image_colors), num(r.kept_colors)});
}

// "The PNG's palette has 47 entries for 8 slots: imported by its colours."
std::string indexed_fallback_text(const IndexedFallback& why) {
  if (why.entry_zero_clear) return std::string(texts::ENTRY_ZERO_BY_COLOURS);
  return texts::fill(texts::INDEXED_BY_COLOURS, {num(why.entries), num(why.palette_slots)});
}

}  // namespace

std::string location_text(const Document& doc) {
  if (!doc.source()) return {};
  const Source& source = *doc.source();
  std::string text = utf8_text(utf8_path(source_path(source)).filename());
  if (const auto* member = std::get_if<NarcMemberSource>(&source)) text += "#" + num(member->member);
  if (const auto* rom = std::get_if<RomArchiveSource>(&source)) text += "#" + rom->where.operand;
  return text;
}

std::vector<std::string> damage_notes(const Document& doc, const std::string& name) {
  std::vector<std::string> notes;
  const std::size_t count = header_texture_count(doc.bytes());
  const std::size_t found = doc.records().size();
  if (count > found) {
    notes.push_back(texts::fill(
        CUT_SHORT, {name, counted(count, "texture"), num(found) + (found == 1 ? " was" : " were")}));
  }
  const std::uint64_t size = doc.bytes().size();
  for (const TextureRecord& rec : doc.records()) {
    const std::uint64_t end = rec.block_end();
    if (end <= size) continue;
    const std::uint64_t length = end - rec.offset;
    notes.push_back(texts::fill(
        RUNS_PAST_END, {name, num(rec.id), num(end - std::max(size, rec.offset)), counted(length, "byte")}));
  }
  return notes;
}

std::optional<Quality> import_quality(const Document& doc, std::size_t idx, const std::string& png) {
  Bytes file;
  try {
    file = read_whole_file(png);
  } catch (const std::exception&) {
    return std::nullopt;  // read a moment ago by the import; gone since
  }
  return import_quality(doc, idx, file);
}

std::optional<Quality> import_quality(const Document& doc, std::size_t idx, ByteView png_file) {
  return import_quality(doc, idx, PngFile(png_file));
}

std::optional<Quality> import_quality(const Document& doc, std::size_t idx, const PngFile& png) {
  const auto image = doc.decode(idx);
  if (!image) return std::nullopt;
  try {
    return measure_quality(png.image().rgba, *image);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::vector<std::string> import_notes(const CommandResult& result, const std::optional<Quality>& quality) {
  std::vector<std::string> notes;
  if (quality) notes.push_back(texts::fill(QUALITY, {quality_text(*quality)}));
  if (result.indexed_fallback) notes.push_back(indexed_fallback_text(*result.indexed_fallback));
  if (result.palette_reduction) notes.push_back(reduction_text(*result.palette_reduction));
  return notes;
}

std::vector<std::string> import_notes(const Document& doc, std::size_t idx, const std::string& png,
                                      const CommandResult& result) {
  return import_notes(result, import_quality(doc, idx, png));
}

}  // namespace quibor
