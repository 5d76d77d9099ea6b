/*
 * Words where the open archive lies and how it is damaged, by comparing the header's texture count
 * and each record's end with the bytes the document holds.
 */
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

std::string num(std::uint64_t v) {
  return std::to_string(v);
}

}  // namespace

std::string location_text(const Document& doc) {
  if (!doc.source()) return {};
  const Source& source = *doc.source();
  std::string text = utf8_text(utf8_path(source_path(source)).filename());
  // A source holds one alternative, so at most one of these two tests adds a suffix.
  if (const auto* member = std::get_if<NarcMemberSource>(&source)) text += "#" + num(member->member);
  if (const auto* rom = std::get_if<RomArchiveSource>(&source)) text += "#" + rom->where.operand;
  return text;
}

std::vector<std::string> damage_notes(const Document& doc, const std::string& name) {
  std::vector<std::string> notes;
  const std::size_t count = header_texture_count(doc.bytes());
  const std::size_t found = doc.records().size();
  // A header that counts fewer textures than were found gives no note.
  if (count > found) {
    notes.push_back(texts::fill(
        CUT_SHORT, {name, counted(count, "texture"), num(found) + (found == 1 ? " was" : " were")}));
  }
  const std::uint64_t size = doc.bytes().size();
  for (const TextureRecord& rec : doc.records()) {
    const std::uint64_t end = rec.block_end();
    if (end <= size) continue;
    // The missing part starts at the file's end or at the block's own start, whichever is later.
    // In a file of 1000 bytes, a block from 900 to 1100 misses 100 of 200; one from 1200 to 1300
    // misses 100 of 100, not 300.
    const std::uint64_t length = end - rec.offset;
    notes.push_back(texts::fill(
        RUNS_PAST_END, {name, num(rec.id), num(end - std::max(size, rec.offset)), counted(length, "byte")}));
  }
  return notes;
}

}  // namespace quibor
