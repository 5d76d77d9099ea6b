/*
 * Tests reading, rewriting and summarizing NARC files that NarcBuilder makes in memory. A built
 * file goes through read_narc, whose result gives positions within that file, so later calls take
 * the file and its Narc together. The reading tests compare members with what was put in, or patch
 * a few bytes and expect the exact Failure text. The writing tests replace members by index, then
 * read the result again to check both layout and content.
 */
#include <gtest/gtest.h>

#include <string>

#include "archive/archive.h"
#include "archive/narc.h"
#include "support/archive_builder.h"
#include "support/narc_builder.h"

namespace quibor {
namespace {

using testing::NarcBuilder;

// Values wrap after 255, so a long run such as counting(90000) repeats every 256 bytes.
Bytes counting(std::size_t n, std::uint8_t from = 0) {
  Bytes out(n);
  for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>(from + i);
  return out;
}

Bytes particle_archive(std::size_t textures) {
  testing::ArchiveBuilder builder;
  for (std::size_t i = 0; i < textures; ++i) {
    // An 8 by 8 pltt4 texture has 64 pixels of 2 bits each, hence 16 bytes, and its four 16-bit
    // colours take 8.
    builder.block(testing::make_tex_param(TextureFormat::pltt4, 8, 8), counting(16), counting(8, 0x40));
  }
  return testing::as_particle_archive(builder.build());
}

std::vector<Bytes> members_of(const Bytes& file) {
  const Narc narc = read_narc(file);
  std::vector<Bytes> out;
  for (std::size_t i = 0; i < narc.members.size(); ++i) out.push_back(narc_member(file, narc, i));
  return out;
}

std::uint32_t u32_at(const Bytes& file, std::uint64_t pos) {
  return read_u32le(file, static_cast<std::size_t>(pos));
}

TEST(ReadNarc, MembersComeBackAsBuilt) {
  // Odd sizes force gaps wherever the alignment is above 1, and those must not come back as member
  // bytes. The empty member must keep its place in the list.
  const std::vector<Bytes> members = {counting(5), {}, counting(13, 9), counting(1, 0xAA), counting(8)};
  struct Case {
    const char* name;
    NarcBuilder builder;
  };
  std::vector<Case> cases = {{"packed, odd sizes", NarcBuilder().alignment(1)},
                             {"aligned to 4, 0xFF gaps", NarcBuilder().alignment(4, 0xFF)},
                             {"aligned to 16, zero gaps", NarcBuilder().alignment(16, 0)},
                             {"names table with names", NarcBuilder().names(counting(40, 0x30))},
                             {"no names table", NarcBuilder().names(std::nullopt)}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const Bytes& m : members) c.builder.member(m);
    EXPECT_EQ(members_of(c.builder.build()), members);
  }
  EXPECT_TRUE(members_of(NarcBuilder().build()).empty());
}

TEST(ReadNarc, BrokenNarcsAreNamedInASentence) {
  const auto with = [](std::size_t at, std::initializer_list<std::uint8_t> bytes) {
    // This base file has 88 bytes: the header up to 16, BTAF up to 44, the names table up to 60,
    // then GMIF. BTAF holds its member count at 24 and its entries from 28 on, each a 4-byte begin
    // and a 4-byte end.
    Bytes file = NarcBuilder().member(counting(12)).member(counting(8)).build();
    std::copy(bytes.begin(), bytes.end(), file.begin() + static_cast<std::ptrdiff_t>(at));
    return file;
  };
  Bytes truncated = NarcBuilder().member(counting(12)).build();
  truncated.resize(truncated.size() - 4);
  // The stated size has to follow the cut, or the size check would fail before the chunk check is
  // reached.
  truncated[8] = static_cast<std::uint8_t>(truncated.size());
  Bytes past_data = NarcBuilder().member(counting(90000)).entry(0, 0, 90000).build();
  // With 10000 bytes cut off, the file size and the GMIF size are both lowered to match, which
  // leaves the member's end as the one wrong value. GMIF then has 80000 bytes of data plus its
  // 8-byte head, 80008, and both sizes fit in three bytes.
  past_data.resize(past_data.size() - 10000);
  past_data[8] = static_cast<std::uint8_t>(past_data.size());
  past_data[9] = static_cast<std::uint8_t>(past_data.size() >> 8);
  past_data[10] = static_cast<std::uint8_t>(past_data.size() >> 16);
  const std::size_t gmif_size_at = NarcBuilder().member(counting(90000)).data_offset() - 4;
  past_data[gmif_size_at] = static_cast<std::uint8_t>(80008);
  past_data[gmif_size_at + 1] = static_cast<std::uint8_t>(80008 >> 8);
  past_data[gmif_size_at + 2] = static_cast<std::uint8_t>(80008 >> 16);

  struct Case {
    Bytes file;
    std::string message;
  };
  // The numbers follow from the base file. Nine members need 12 + 9 * 8 = 84 bytes, while BTAF has
  // 28. Moving the begin of member 1 from 12 to 8 makes it overlap member 0, which ends at 12.
  const Case cases[] = {
      {counting(10), "The file has 10 bytes, but a NARC header needs 16."},
      {with(0, {'N', 'A', 'R', 'D'}), "The file does not begin with \"NARC\"."},
      {with(4, {0xFF, 0xFE}),
       "The NARC's byte-order mark is 0xFEFF; only little-endian NARCs (0xFFFE) can be read."},
      {with(8, {0x10, 0, 0, 0}), "The NARC says it has 16 bytes, but the file has 88."},
      {with(12, {8, 0}), "The NARC's header size is 8 bytes; it must be at least 16."},
      {truncated, "The NARC's chunk 2 (GMIF) ends at byte 72, past the end of the file (68 bytes)."},
      {with(16, {'X'}), "The NARC has no BTAF chunk (the members' table)."},
      {with(44, {'B', 'T', 'A', 'F'}), "The NARC has more than one BTAF chunk."},
      {with(20, {4, 0, 0, 0}),
       "The NARC's chunk 0 (BTAF) gives its size as 4 bytes; a chunk needs at least 8."},
      {with(24, {9, 0}), "The NARC's BTAF chunk lists 9 members, which need 84 bytes, but it has 28."},
      {past_data, "The NARC's member 0 ends at byte 90000, past the end of its data (80000 bytes)."},
      {with(28, {12, 0, 0, 0, 4, 0, 0, 0}),
       "The NARC's member 0 starts at byte 12 of its data but ends at byte 4."},
      {with(36, {8, 0, 0, 0}), "The NARC's members 0 and 1 overlap at bytes 8 to 12 of its data."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    try {
      read_narc(c.file);
      ADD_FAILURE() << "read";
    } catch (const Failure& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

TEST(ReadNarc, EmptyMembersAndSharedEndsAreNoOverlap) {
  // Ranges exclude their end: member 0 is 0 to 8, the empty one 8 to 8, and member 2 begins at 8,
  // so no byte is shared.
  const Bytes file = NarcBuilder().member(counting(8)).member({}).member(counting(4)).entry(1, 8, 8).build();
  EXPECT_EQ(read_narc(file).members.size(), 3u);
}

TEST(WriteNarc, SameSizeChangesOnlyThatMembersBytes) {
  NarcBuilder builder;
  // Alignment 1 puts member 1 at byte 7 of the data with no gap on either side, so a write that
  // strays hits a neighbour.
  builder.alignment(1)
      .names(counting(24, 0x60))
      .member(counting(7))
      .member(counting(13, 100))
      .member(counting(3));
  const Bytes file = builder.build();
  const Narc narc = read_narc(file);
  EXPECT_EQ(write_narc(file, narc, {}), file);
  EXPECT_EQ(write_narc(file, narc, {{1, counting(13, 100)}}), file);

  const Bytes out = write_narc(file, narc, {{1, counting(13, 200)}});
  ASSERT_EQ(out.size(), file.size());
  const std::uint64_t begin = builder.data_offset() + builder.member_start(1);
  for (std::size_t i = 0; i < file.size(); ++i) {
    if (i >= begin && i < begin + 13) continue;
    ASSERT_EQ(out[i], file[i]) << "byte " << i;
  }
  EXPECT_EQ(members_of(out), (std::vector<Bytes>{counting(7), counting(13, 200), counting(3)}));
}

TEST(WriteNarc, AGrowingMemberLaysTheDataOutAgain) {
  const Bytes names = counting(24, 0x60);
  // Both inputs must give the same output: growing a member aligns the data to 4 even if the file
  // was packed before.
  for (const std::size_t alignment : {1u, 4u}) {
    SCOPED_TRACE(alignment);
    NarcBuilder builder;
    builder.alignment(alignment)
        .names(names)
        .member(counting(7))
        .member(counting(13, 100))
        .member(counting(3));
    const Bytes file = builder.build();
    const Narc narc = read_narc(file);
    const Bytes grown = counting(21, 50);
    const Bytes out = write_narc(file, narc, {{1, grown}});

    EXPECT_EQ(members_of(out), (std::vector<Bytes>{counting(7), grown, counting(3)}));
    const Narc again = read_narc(out);
    // Member 1 starts at 7 rounded up to 8 and ends at 8 + 21 = 29; member 2 starts at 32 and ends
    // at 35. Padding then brings the data to 36 bytes, and the GMIF size to 36 + 8 = 44.
    const std::vector<std::pair<std::uint64_t, std::uint64_t>> expected = {{0, 7}, {8, 29}, {32, 35}};
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(again.members[i].begin, expected[i].first);
      EXPECT_EQ(again.members[i].end, expected[i].second);
    }
    EXPECT_EQ(again.data.end - again.data.begin, 36u);
    for (const std::uint64_t gap : {7u, 29u, 30u, 31u, 35u}) EXPECT_EQ(out[again.data.begin + gap], 0xFF);
    EXPECT_EQ(u32_at(out, 8), out.size());
    EXPECT_EQ(u32_at(out, again.chunks[again.data_chunk].bytes.begin + 4), 44u);
    // Header, FAT head and the names table come through unchanged.
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + 8, file.begin()));
    // Chunk 1 is the names table, and the 8 bytes skipped are its tag and size.
    const ByteRange btnf = again.chunks[1].bytes;
    EXPECT_EQ(Bytes(out.begin() + static_cast<std::ptrdiff_t>(btnf.begin) + 8,
                    out.begin() + static_cast<std::ptrdiff_t>(btnf.end)),
              names);
    // Written again unchanged, the new layout stays as it is.
    EXPECT_EQ(write_narc(out, again, {{2, counting(3)}}), out);
  }
}

TEST(WriteNarc, AShrinkingMemberAndTrailingBytesAfterTheChunks) {
  Bytes file = NarcBuilder().names(std::nullopt).member(counting(9)).member(counting(4)).build();
  file.insert(file.end(), {1, 2, 3});
  // read_narc refuses a stated size that differs from the file's, so the three added bytes must be
  // counted in.
  file[8] = static_cast<std::uint8_t>(file.size());
  const Bytes out = write_narc(file, read_narc(file), {{0, counting(2)}});
  EXPECT_EQ(members_of(out), (std::vector<Bytes>{counting(2), counting(4)}));
  EXPECT_EQ(Bytes(out.end() - 3, out.end()), (Bytes{1, 2, 3}));
}

TEST(SummarizeNarcMembers, CountsTexturesOfParticleArchivesOnly) {
  const Bytes file = NarcBuilder()
                         .member(particle_archive(3))
                         .member(counting(40))
                         .member(particle_archive(0))
                         .member(testing::as_particle_archive(counting(6)))
                         .build();
  const auto summary = summarize_narc_members(file, read_narc(file));
  ASSERT_EQ(summary.size(), 4u);
  EXPECT_EQ(summary[0].textures, 3u);
  EXPECT_EQ(summary[0].size, particle_archive(3).size());
  // No count means that the member is not taken for a particle archive, unlike member 2, which is
  // one with zero textures.
  EXPECT_EQ(summary[1].textures, std::nullopt);
  EXPECT_EQ(summary[2].textures, 0u);
  EXPECT_EQ(summary[3].textures, std::nullopt);  // too short for the scan
  EXPECT_EQ(summary[3].index, 3u);
}

}  // namespace
}  // namespace quibor
