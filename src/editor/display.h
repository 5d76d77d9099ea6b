#pragma once
// The texts and swatches the window shows for records and NARC members.
#include <optional>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "archive/narc.h"
#include "codec/image.h"
#include "codec/outcome.h"
#include "editor/report.h"
#include "editor/results.h"

namespace quibor {

// The list row of one record: "Texture 03     2048 bytes    PLTT16      0x01A40".
std::string summary_line(const TextureRecord& rec);

// The tool tip of a list row: the whole row, then what it does not say, e.g.
// "Texture 03: PLTT16, 64 x 32, 16 palette colours, colour 0 transparent, block at 0x01A40".
std::string row_details(const TextureRecord& rec);
// The row of a NARC member, in the chooser and in listings: "Member 0031     16844 bytes    12
// textures", "... 1 texture", or "Member 0002       512 bytes    not a particle archive".
std::string member_line(const NarcMemberSummary& member);

// How a box names texture `idx`: "Texture 03", "Texture 123".
std::string texture_label(std::size_t idx);

// One swatch: its colour, its colour text ("#RRGGBB", upper case) and the stored RGB555 word.
struct Swatch {
  RgbTriple color;
  std::string text;
  std::uint16_t word = 0;
  friend bool operator==(const Swatch&, const Swatch&) = default;
};

// The swatches of a palette: one per pair of bytes, a lone last byte ignored.
std::vector<Swatch> palette_swatches(ByteView pal_data);

// An indexed export of a texture without palette: "Texture 3 is DIRECT and has no palette:
// written as RGBA."
std::string rgba_only_text(std::size_t idx, const TextureRecord& rec);

}  // namespace quibor
