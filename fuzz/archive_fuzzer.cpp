// The archive scan on untrusted bytes, then every area of every record read, and palette edits
// through the Document's one change path, undone and redone exactly.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "archive/archive.h"
#include "archive/magic_search.h"
#include "codec/rgb555.h"
#include "editor/document.h"
#include "fuzz_support.h"

using namespace quibor;

namespace {

void check_record(ByteView data, const TextureRecord& rec, std::uint32_t expected_id) {
  FUZZ_CHECK(rec.id == expected_id);
  FUZZ_CHECK(rec.offset + 28 <= data.size());
  FUZZ_CHECK(rec.pal_data == rec.pal_data_original);
  FUZZ_CHECK(rec.pal_data.size() <= rec.pal_len);

  const Bytes texels = read_texel_area(data, rec);
  const Bytes palette = read_palette_area(data, rec);
  const Bytes further = read_area(data, rec.further_start(), rec.t44_len);
  FUZZ_CHECK(texels.size() <= rec.tex_len && palette.size() <= rec.pal_len && further.size() <= rec.t44_len);
  FUZZ_CHECK(palette == rec.pal_data);
  FUZZ_CHECK(texels.size() + palette.size() + further.size() + 32 <= data.size() - rec.offset + 4);
}

// A slot of every texture with a palette set to another colour, as a swatch edit does; undo gives
// back the bytes exactly, redo the edit, whether the palette lies inside the buffer or not.
void check_edits(ByteView data) {
  Document doc;
  if (!doc.open_bytes(FileSource{"fuzz.spa"}, Bytes(data.begin(), data.end())).ok()) return;
  const Bytes before = doc.bytes();
  std::vector<SlotColor> colors;
  for (std::size_t t = 0; t < doc.records().size(); ++t) {
    if (doc.records()[t].pal_data.size() < 2) continue;
    const RgbTriple old = rgb555_to_rgb(read_u16le(doc.records()[t].pal_data, 0));
    colors.push_back({t, 0, RgbTriple{static_cast<std::uint8_t>(old.r ^ 0x80), old.g, old.b}});
  }
  const auto result = doc.set_slot_colors(colors);
  FUZZ_CHECK(result.ok());
  if (colors.empty()) return;
  FUZZ_CHECK(doc.unsaved());
  const Bytes after = doc.bytes();
  FUZZ_CHECK(doc.undo().ok() && doc.bytes() == before && !doc.unsaved());
  FUZZ_CHECK(doc.redo().ok() && doc.bytes() == after);
}

// Every magic search this CPU runs finds what the bytewise one finds, from any start to any
// limit, so vector bodies, their alignment steps and their tails agree.
void check_searches_agree(ByteView data) {
  if (data.size() < 4) return;
  const std::uint64_t end = data.size() - 4;
  const std::uint64_t shifts[][2] = {
      {0, 0}, {data[0] % 64u, 0}, {0, data[1] % 64u}, {data[2] % 8u, data[3] % 80u}};
  for (const auto& [skip, cut] : shifts) {
    const std::uint64_t limit = cut < end ? end - cut : 0;
    const std::uint64_t from = skip < limit ? skip : limit;
    const std::uint64_t expected = magic_search::find_bytewise(data, from, limit);
    for (const auto search : magic_search::searches_for_this_cpu())
      FUZZ_CHECK(search(data, from, limit) == expected);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const ByteView view(data, size);
  check_searches_agree(view);
  std::vector<TextureRecord> records;
  try {
    records = scan_texture_blocks(view);
  } catch (const Failure& e) {
    FUZZ_CHECK(e.what()[0] != '\0');
    return 0;
  }
  FUZZ_CHECK(size >= 12);
  FUZZ_CHECK(records.size() <= read_u16le(view, 10));
  std::uint64_t previous_end = 0;
  for (std::size_t i = 0; i < records.size(); ++i) {
    const TextureRecord& rec = records[i];
    // Blocks never overlap: the scan resumes after a found block's further area.
    FUZZ_CHECK(rec.offset >= previous_end);
    previous_end = rec.block_end();
    check_record(view, rec, static_cast<std::uint32_t>(i));
  }
  check_edits(view);
  return 0;
}
