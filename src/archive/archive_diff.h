#pragma once
// Two archives compared texture by texture, as their scans see them: which palette slots and how
// many texels differ, and whether anything differs outside the texture blocks.
#include <cstdint>
#include <string>
#include <vector>

#include "archive/archive.h"

namespace quibor {

struct TextureDiff {
  std::size_t index = 0;
  std::uint32_t tex_param_a = 0;
  std::uint32_t tex_param_b = 0;
  bool header_differs = false;             // any byte of the 32-byte block header
  std::vector<std::size_t> palette_slots;  // slots (2-byte colour words) that differ, ascending
  std::uint64_t texels = 0;                // texels whose bits differ
  std::uint64_t further_bytes = 0;         // bytes of the further (COMP4x4) data that differ
};

struct ArchiveDiff {
  bool identical = false;  // byte for byte
  std::size_t count_a = 0;
  std::size_t count_b = 0;
  std::vector<TextureDiff> textures;  // of the textures both hold, those that differ, in order
  std::uint64_t outside_bytes = 0;    // differing bytes outside every texture block
  std::uint64_t first_outside = 0;    // position of the first of them
};

// Compares archive a (with the records its scan gave) to archive b. Texels are counted in the
// width of a's format, or byte by byte when the two formats differ; a texel or slot present in
// one file only differs. A byte that lies in a block (header to further data) of either archive
// belongs to the textures; every other byte is outside them, and a byte only one file has
// differs there. Never fails.
ArchiveDiff compare_archives(ByteView a, const std::vector<TextureRecord>& records_a, ByteView b,
                             const std::vector<TextureRecord>& records_b);

// The differences as lines for a person, e.g. "texture 3: palette slots 1, 4; 37 texels",
// "bytes outside the textures: 12 differ (first at 0x0004)", "texture count differs: 7 against 8".
// Empty exactly for identical archives.
std::vector<std::string> describe_diff(const ArchiveDiff& diff);

}  // namespace quibor
