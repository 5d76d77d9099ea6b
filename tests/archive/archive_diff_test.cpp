/*
 * Checks the wording of the differences between two archives. A builder lays out known blocks, a
 * small edit changes chosen bytes, and both versions are scanned for their blocks before they are
 * compared and described line by line. The edits reach their bytes by offsets that count on a
 * 32-byte block header followed by texels, palette and further data, in that order.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "archive/archive_diff.h"
#include "support/archive_builder.h"

namespace quibor {
namespace {

using testing::ArchiveBuilder;
using testing::make_tex_param;
using testing::repeat;

// PLTT16 8x8 with 16 palette slots, DIRECT 8x8, COMP4x4 8x8 with further data.
ArchiveBuilder three_textures() {
  // The blocks take 32 + 32 + 32 = 96, 32 + 128 = 160 and 32 + 16 + 8 = 56 bytes, 312 together. An
  // offset expected below changes if one of these sizes does.
  ArchiveBuilder builder;
  builder.block(make_tex_param(TextureFormat::pltt16, 8, 8), repeat(32, 0x21), repeat(32, 0x10));
  Bytes direct;
  for (int i = 0; i < 64; ++i) direct.insert(direct.end(), {0x1F, 0x80});
  builder.block(make_tex_param(TextureFormat::direct, 8, 8), direct);
  builder.block(make_tex_param(TextureFormat::comp4x4, 8, 8), repeat(16, 0), {}, repeat(8, 0));
  return builder;
}

// Each side is scanned from its own bytes, so a changed header or length is seen as that file
// states it.
std::vector<std::string> diff_lines(const Bytes& a, const Bytes& b) {
  return describe_diff(compare_archives(a, scan_texture_blocks(a), b, scan_texture_blocks(b)));
}

TEST(ArchiveDiff, SaysWhatChangedTextureByTexture) {
  const ArchiveBuilder builder = three_textures();
  const Bytes base = builder.build();
  const std::size_t texels0 = builder.offset_of(0) + 32, palette0 = texels0 + 32;
  const std::size_t block1 = builder.offset_of(1), texels1 = block1 + 32;
  // This block has no palette, so its further data follows the 16 texel bytes directly.
  const std::size_t further2 = builder.offset_of(2) + 32 + 16;
  struct Case {
    const char* name;
    std::function<void(Bytes&)> change;
    std::vector<std::string> expected;
  };
  // Each edit is chosen to fall in one kind of area. In the parameter word, flipping 0x10 doubles
  // the width from 8 to 16, which the message then spells out.
  const Case cases[] = {
      {"identical archives", [](Bytes&) {}, {}},
      {"two palette slots, one by its ignored top bit",
       [&](Bytes& b) {
         // Slots are two bytes, low byte first: offset 2 is the low byte of slot 1, and offset 9
         // the high byte of slot 4.
         b[palette0 + 2] ^= 1;
         b[palette0 + 9] ^= 0x80;
       },
       {"texture 0: palette slots 1, 4"}},
      {"a run of slots as a range",
       [&](Bytes& b) {
         for (std::size_t slot : {0, 1, 2, 3, 9}) b[palette0 + 2 * slot] ^= 1;
       },
       {"texture 0: palette slots 0-3, 9"}},
      {"PLTT16 texels counted by nibble",
       [&](Bytes& b) {
         // The texels were 0x21. 0x12 changes both nibbles and 0x31 just the upper one, so 2 + 1 =
         // 3 texels.
         b[texels0] = 0x12;      // both texels of the byte
         b[texels0 + 5] = 0x31;  // the upper one only
       },
       {"texture 0: 3 texels"}},
      {"a DIRECT texel changed in its high byte only",
       [&](Bytes& b) { b[texels1 + 9] ^= 0x80; },
       {"texture 1: 1 texel"}},
      {"palette and texels of one texture on one line",
       [&](Bytes& b) {
         b[palette0] ^= 1;
         b[texels0 + 31] ^= 0xF0;
       },
       {"texture 0: palette slot 0; 1 texel"}},
      {"the archive header",
       [](Bytes& b) { b[4] ^= 1; },
       {"bytes outside the textures: 1 differ (first at 0x0004)"}},
      {"a block's parameter word",
       [&](Bytes& b) { b[block1 + 4] ^= 0x10; },
       {"texture 1: header differs (DIRECT 8x8 against DIRECT 16x8)"}},
      {"a block header word nobody reads",
       [&](Bytes& b) { b[block1 + 12] ^= 1; },
       {"texture 1: header differs"}},
      {"COMP4x4 further data", [&](Bytes& b) { b[further2 + 1] ^= 1; }, {"texture 2: further data 1 byte"}},
      {"bytes appended after the last block",
       [](Bytes& b) {
         // The base is 328 bytes long, the 312 of the blocks and 16 outside them, so the first
         // added byte is at 0x0148.
         b.insert(b.end(), {1, 2, 3});
       },
       {"bytes outside the textures: 3 differ (first at 0x0148)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes changed = base;
    c.change(changed);
    EXPECT_EQ(diff_lines(base, changed), c.expected);
    const ArchiveDiff diff =
        compare_archives(base, scan_texture_blocks(base), changed, scan_texture_blocks(changed));
    // The flag and the list of lines must agree: identical exactly when there is nothing to say.
    EXPECT_EQ(diff.identical, c.expected.empty());
  }
}

TEST(ArchiveDiff, ADifferentTextureCountComparesTheTexturesBothHold) {
  ArchiveBuilder two;
  two.block(make_tex_param(TextureFormat::pltt16, 8, 8), repeat(32, 0x22), repeat(32, 0x10));
  two.block(make_tex_param(TextureFormat::direct, 8, 8), repeat(128, 0));
  // Built from a copy, so the first two blocks are the same in both files and just the third can
  // differ.
  ArchiveBuilder three = two;
  three.block(make_tex_param(TextureFormat::a3i5, 8, 8), repeat(64, 1), repeat(4, 0));
  const Bytes a = three.build(), b = two.build();
  // The third block lies past the end of the shorter file: it is the missing texture, not outside.
  Bytes b_counted = b;
  // Byte 10 is part of the texture count in the archive header. Making it agree removes the line
  // about outside bytes, but the counts reported stay 3 and 2, since they come from the blocks
  // found.
  b_counted[10] = 3;
  EXPECT_EQ(diff_lines(a, b),
            (std::vector<std::string>{"bytes outside the textures: 1 differ (first at 0x000A)",
                                      "texture count differs: 3 against 2"}));
  EXPECT_EQ(diff_lines(a, b_counted), (std::vector<std::string>{"texture count differs: 3 against 2"}));
  EXPECT_EQ(diff_lines(b_counted, a), (std::vector<std::string>{"texture count differs: 2 against 3"}));
}

TEST(ArchiveDiff, AreasRunningPastTheEndCountWhatOnlyOneFileHolds) {
  testing::BlockLayout block;
  block.tex_param = make_tex_param(TextureFormat::pltt256, 8, 8);
  block.texels = repeat(10, 5);
  // The header promises 64 texel bytes, but one file holds 10 and the other 13. At one byte per
  // texel the 3 extra bytes are 3 texels, not bytes outside the textures.
  block.tex_len = 64;  // runs past the end of both files
  ArchiveBuilder builder;
  builder.block(block);
  const Bytes a = builder.build();
  Bytes b = a;
  b.insert(b.end(), {5, 5, 7});
  EXPECT_EQ(diff_lines(a, b), (std::vector<std::string>{"texture 0: 3 texels"}));
}

}  // namespace
}  // namespace quibor
