/*
 * Checks the archive scan on buffers made by hand or with ArchiveBuilder: which positions are
 * searched for the magic, what ends up in a record, and where the search goes on. A found block
 * moves the search to its end, so the lengths in its header decide what is looked at next, and the
 * count in the archive header caps the number of records. A block header that does not fit throws
 * a Failure, while data areas that run past the buffer are clipped. The last tests take the
 * texture parameter word apart and check the format tables.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "archive/archive.h"
#include "support/archive_builder.h"

namespace quibor {
namespace {

using testing::ArchiveBuilder;
using testing::BlockLayout;
using testing::make_tex_param;
using testing::repeat;

const Bytes MAGIC = {0x20, 0x54, 0x50, 0x53};

// A buffer of `size` zero bytes with the count at byte 10 and the magic at `magic_at`.
Bytes buffer_with_magic(std::size_t size, std::size_t magic_at, std::uint16_t count = 1) {
  // Only the low byte of the count is stored, so it has to stay below 256. The buffer must reach
  // past byte 10 and hold the four magic bytes; the zeros after the magic then read as lengths of
  // 0.
  Bytes data(size, 0);
  data[10] = static_cast<std::uint8_t>(count);
  std::memcpy(data.data() + magic_at, MAGIC.data(), 4);
  return data;
}

std::string scan_error_of(ByteView data) {
  try {
    scan_texture_blocks(data);
  } catch (const Failure& e) {
    return e.what();
  }
  // An empty text means that no Failure was thrown. An exception of another type passes through
  // and fails the calling test.
  return "";
}

TEST(Scan, HeaderCountIsTheLittleEndianWordAtByteTen) {
  Bytes twelve(12, 0);
  twelve[10] = 0x02;
  twelve[11] = 0x01;
  EXPECT_EQ(header_texture_count(twelve), 0x0102u);
  // Eleven bytes end in the middle of the count. The byte that is there, 0xFF, must not be taken
  // for half a number, so the result is 0.
  EXPECT_EQ(header_texture_count(Bytes(11, 0xFF)), 0u);
  EXPECT_EQ(header_texture_count(Bytes{}), 0u);
  EXPECT_EQ(header_texture_count(ArchiveBuilder().count(4).build()), 4u);
}

TEST(Scan, BufferUnderTwelveBytesFailsWithItsLength) {
  EXPECT_EQ(scan_error_of(Bytes(11, 0)), "The file has 11 bytes, but an archive header needs 12.");
  EXPECT_EQ(scan_error_of(Bytes{}), "The file has 0 bytes, but an archive header needs 12.");
}

TEST(Scan, TwelveByteBufferLooksAtPositionsZeroToSeven) {
  // A magic at 7 overlaps the count (byte 10 becomes 0x53), is looked at, and cannot hold a header.
  Bytes at7(12, 0);
  std::memcpy(at7.data() + 7, MAGIC.data(), 4);
  EXPECT_EQ(scan_error_of(at7),
            "A texture block starts at byte 7, but the file ends after 12 bytes; "
            "a block header needs 28 bytes.");
  // A magic at 8 fills bytes 8..11, the count becomes 0x5350, and position 8 is never looked at.
  Bytes at8(12, 0);
  std::memcpy(at8.data() + 8, MAGIC.data(), 4);
  EXPECT_TRUE(scan_texture_blocks(at8).empty());
}

TEST(Scan, MagicNearTheEnd) {
  constexpr std::size_t SIZE = 100;
  struct Case {
    std::size_t from_end;
    bool fails;
    std::size_t records;
  };
  // With 100 bytes, 28 from the end is position 72, and 72 + 28 = 100 just fits; position 73 would
  // need 101. Position 95 is the last one looked at, so it still fails, while a magic at 96 is
  // ignored although its four bytes are complete.
  const Case cases[] = {{28, false, 1}, {27, true, 0}, {6, true, 0}, {5, true, 0}, {4, false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "magic at length - " << c.from_end);
    const Bytes data = buffer_with_magic(SIZE, SIZE - c.from_end);
    if (c.fails) {
      EXPECT_THROW(scan_texture_blocks(data), Failure);
    } else {
      EXPECT_EQ(scan_texture_blocks(data).size(), c.records);
    }
  }
}

TEST(Scan, FindsABlockAtEveryPositionAmongNearMisses) {
  constexpr std::size_t SIZE = 300;
  const Bytes near_miss = {0x20, 0x54, 0x50, 0x00};  // the magic's first three bytes
  // Position 12 is the first behind the count, and 272 is the last where 28 bytes still fit into
  // 300.
  for (std::size_t at = 12; at + 28 <= SIZE; ++at) {
    SCOPED_TRACE(::testing::Message() << "magic at " << at);
    Bytes data(SIZE);
    // The filler repeats every four bytes while the magic moves by one, so the magic follows the
    // filler at each of its four phases. A search that skips too far after a partial match would
    // miss some of them.
    for (std::size_t i = 0; i < SIZE; ++i) data[i] = near_miss[i % 4];
    data[10] = 1;
    data[11] = 0;
    std::memcpy(data.data() + at, MAGIC.data(), 4);
    const auto records = scan_texture_blocks(data);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].offset, at);
  }
}

TEST(Scan, MagicAtLengthMinus28HasEmptyAreas) {
  // The 28 bytes needed for the header end exactly at byte 100, but the texels would start 32
  // bytes after the magic, at 104. Both areas therefore lie past the buffer and come back empty.
  const Bytes data = buffer_with_magic(100, 72);
  const auto records = scan_texture_blocks(data);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].offset, 72u);
  EXPECT_TRUE(read_texel_area(data, records[0]).empty());
  EXPECT_TRUE(records[0].pal_data.empty());
}

TEST(Scan, RecordsCarryTheHeaderFieldsAndThePalette) {
  BlockLayout layout;
  layout.tex_param = 0x10373;
  layout.texels = repeat(16, 0xAB);
  layout.palette = {1, 2, 3, 4, 5};
  layout.t44 = repeat(3, 0xCD);
  // Three distinct nonzero words: if the scan read one of them as a length or as the parameter
  // word, a check below would fail.
  layout.unused_words = {0x11111111, 0x22222222, 0x33333333};
  ArchiveBuilder builder;
  // Seven bytes of padding put the block at an odd offset, so the header fields have to be read
  // without relying on alignment.
  builder.padding(7, 0x55).block(layout);
  const Bytes data = builder.build();

  const auto records = scan_texture_blocks(data);
  ASSERT_EQ(records.size(), 1u);
  const TextureRecord& rec = records[0];
  EXPECT_EQ(rec.id, 0u);
  EXPECT_EQ(rec.offset, builder.offset_of(0));
  EXPECT_EQ(rec.tex_param, 0x10373u);
  EXPECT_EQ(rec.tex_len, 16u);
  EXPECT_EQ(rec.pal_len, 5u);
  EXPECT_EQ(rec.t44_len, 3u);
  EXPECT_EQ(rec.pal_data, layout.palette);
  EXPECT_EQ(rec.pal_data_original, layout.palette);
  EXPECT_EQ(read_texel_area(data, rec), layout.texels);
}

TEST(Scan, TheHeaderCountLimitsTheRecords) {
  struct Case {
    std::uint16_t count;
    std::size_t blocks;
    std::size_t records;
  };
  // The count is unsigned: 0x8000 and up are large, not negative.
  const Case cases[] = {{0, 3, 0}, {2, 3, 2}, {3, 3, 3}, {5, 2, 2}, {0x8000, 2, 2}, {0xFFFF, 2, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "count " << c.count << ", blocks " << c.blocks);
    ArchiveBuilder builder;
    builder.count(c.count);
    // The count is a cap and not a demand: with count 2 the third block is left out, and with
    // count 5 the two blocks present are returned without an error.
    for (std::size_t i = 0; i < c.blocks; ++i) builder.padding(3).block(0x33, repeat(8, 1), repeat(4, 2));
    const auto records = scan_texture_blocks(builder.build());
    ASSERT_EQ(records.size(), c.records);
    for (std::size_t i = 0; i < records.size(); ++i) {
      EXPECT_EQ(records[i].id, i);
      EXPECT_EQ(records[i].offset, builder.offset_of(i));
    }
  }
}

TEST(Scan, MagicInsideAFoundBlockIsNotABlock) {
  Bytes texels = repeat(40, 0);
  // The magic is planted in the texels, the palette and the further data. Since the search goes on
  // at the end of the first block, none of them may show up as a record ahead of the real second
  // block.
  std::memcpy(texels.data() + 4, MAGIC.data(), 4);
  Bytes palette = MAGIC;
  Bytes t44 = MAGIC;
  ArchiveBuilder builder;
  builder.block(0x33, texels, palette, t44).padding(5).block(0x44, repeat(4, 9));
  const auto records = scan_texture_blocks(builder.build());
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[1].offset, builder.offset_of(1));
  EXPECT_EQ(records[1].tex_param, 0x44u);
}

TEST(Scan, MagicRunningPastTheEndOfAFoundBlockIsNotABlock) {
  for (std::size_t inside = 1; inside <= 3; ++inside) {
    SCOPED_TRACE(::testing::Message() << inside << " magic bytes in the block's further data");
    Bytes t44 = repeat(8, 0);
    // The magic is split across the end of the block: with inside = 1, 0x20 is the last byte of
    // the block and 0x54 0x50 0x53 follow it. Only a search that steps back into the block could
    // see it whole.
    std::memcpy(t44.data() + t44.size() - inside, MAGIC.data(), inside);
    ArchiveBuilder builder;
    builder.block(0x33, repeat(8, 1), repeat(4, 2), t44)
        .raw(Bytes(MAGIC.begin() + static_cast<std::ptrdiff_t>(inside), MAGIC.end()))
        .padding(40)
        .block(0x44, repeat(4, 9));
    const auto records = scan_texture_blocks(builder.build());
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].offset, builder.offset_of(1));
  }
}

TEST(Scan, BlocksBackToBackAreFoundAtOnce) {
  ArchiveBuilder builder;
  builder.block(0x33, repeat(8, 1), repeat(6, 2), repeat(2, 3)).block(0x44, repeat(4, 1));
  const auto records = scan_texture_blocks(builder.build());
  ASSERT_EQ(records.size(), 2u);
  // The 32 is the full block header, four bytes more than the 28 the scan insists on. Texels,
  // palette and further data follow it without gaps.
  EXPECT_EQ(records[1].offset, records[0].offset + 32 + 8 + 6 + 2);
}

TEST(Scan, HugeLengthsAreKeptClippedAndEndTheScan) {
  constexpr std::uint32_t HUGE = std::numeric_limits<std::uint32_t>::max();
  for (int field = 0; field < 3; ++field) {
    SCOPED_TRACE(::testing::Message() << "length field " << field);
    BlockLayout layout;
    layout.texels = repeat(8, 1);
    layout.palette = repeat(4, 2);
    (field == 0 ? layout.tex_len : field == 1 ? layout.pal_len : layout.t44_len) = HUGE;
    ArchiveBuilder builder;
    // The count allows a second record, yet the scan stops after the first, because the huge
    // length puts the end of that block far behind the buffer and with it the place to search on.
    builder.count(2).block(layout).block(0x44, repeat(4, 1));
    const Bytes data = builder.build();

    const auto records = scan_texture_blocks(data);
    ASSERT_EQ(records.size(), 1u);
    const TextureRecord& rec = records[0];
    EXPECT_EQ(field == 0 ? rec.tex_len : field == 1 ? rec.pal_len : rec.t44_len, HUGE);
    // Clipped at the end of the buffer, never wrapped around to its start.
    const std::uint64_t texel_end = std::min<std::uint64_t>(rec.texel_start() + rec.tex_len, data.size());
    // For field 0 the texel area reaches to the end of the buffer, over the palette and the second
    // block. For the other two fields it keeps its 8 bytes.
    EXPECT_EQ(read_texel_area(data, rec).size(), texel_end - rec.texel_start());
    EXPECT_LE(rec.pal_data.size(), data.size());
  }
}

TEST(Scan, AllLengthsHugeDoNotWrapThePosition) {
  BlockLayout layout;
  // In 32 bits the three lengths add up to 2^32 - 3, so with the 32-byte header the sum would wrap
  // to 29 bytes after the start of the block, back inside the buffer. The position must be kept in
  // a wider type.
  layout.tex_len = layout.pal_len = layout.t44_len = std::numeric_limits<std::uint32_t>::max();
  ArchiveBuilder builder;
  builder.count(9).block(layout).padding(64, 0x20);
  const Bytes data = builder.build();
  const auto records = scan_texture_blocks(data);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_TRUE(records[0].pal_data.empty());
}

TEST(TexParam, FieldsComeFromTheirBits) {
  struct Case {
    std::uint32_t word;
    TextureFormat format;
    std::uint32_t width, height;
    bool flag;
  };
  // In 0x00010373 the low three bits are 3, PLTT16. Bits 4..7 hold 7, so the width is 8 << 7 =
  // 1024; bits 8..11 hold 3, so the height is 8 << 3 = 64; bit 16 is the flag.
  const Case cases[] = {
      {0x00000000, TextureFormat::none, 8, 8, false},
      {0x00010373, TextureFormat::pltt16, 1024, 64, true},
      {0x00000FF7, TextureFormat::direct, 262144, 262144, false},
      // Bits 3, 12..15 and 17..31 carry nothing.
      {0xFFFEF00D, TextureFormat::comp4x4, 8, 8, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.word);
    const TexParam p = parse_tex_param(c.word);
    EXPECT_EQ(p.format, c.format);
    EXPECT_EQ(p.width, c.width);
    EXPECT_EQ(p.height, c.height);
    EXPECT_EQ(p.color0_transparent, c.flag);
  }
}

TEST(TexParam, FormatNamesSetsAndTexelWidths) {
  const char* names[] = {"NONE", "A3I5", "PLTT4", "PLTT16", "PLTT256", "COMP4x4", "A5I3", "DIRECT"};
  const bool paletted[] = {false, true, true, true, true, false, true, false};
  const bool packed[] = {false, false, true, true, true, false, false, false};
  const std::uint32_t bits[] = {8, 8, 2, 4, 8, 2, 8, 16};
  for (int code = 0; code < 8; ++code) {
    const auto format = static_cast<TextureFormat>(code);
    EXPECT_EQ(get_format_name(code), names[code]);
    EXPECT_EQ(is_paletted(format), paletted[code]) << names[code];
    EXPECT_EQ(packs_indices(format), packed[code]) << names[code];
    EXPECT_EQ(bits_per_texel(format), bits[code]) << names[code];
    // Only the packed formats read the colour-0 flag.
    EXPECT_EQ(color0_clear(parse_tex_param(make_tex_param(format, 8, 8, true))), packed[code]) << names[code];
    EXPECT_FALSE(color0_clear(parse_tex_param(make_tex_param(format, 8, 8, false)))) << names[code];
  }
  // The function takes an int, so codes outside 0..7 can reach it and must give a text instead of
  // an index past the table.
  EXPECT_EQ(get_format_name(8), "Unknown (8)");
  EXPECT_EQ(get_format_name(-1), "Unknown (-1)");
}

}  // namespace
}  // namespace quibor
