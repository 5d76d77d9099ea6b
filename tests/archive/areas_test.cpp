/*
 * Checks how areas of an archive held in memory are read and overwritten when positions and
 * lengths run past its end. Buffers are filled with their own offsets, so a wrong position shows
 * up as a wrong value. Reads are expected to be cut at the end, and writes to grow the buffer but
 * never leave a gap.
 */
#include <gtest/gtest.h>

#include <limits>
#include <numeric>

#include "archive/archive.h"
#include "support/archive_builder.h"

namespace quibor {
namespace {

constexpr std::uint64_t MAX64 = std::numeric_limits<std::uint64_t>::max();

Bytes counting(std::size_t n) {
  Bytes out(n);
  std::iota(out.begin(), out.end(), std::uint8_t{0});
  return out;
}

TEST(ReadArea, ClipsAtTheEndOfTheBuffer) {
  const Bytes data = counting(10);
  struct Case {
    std::uint64_t from, length;
    Bytes expected;
  };
  // The largest 64-bit values guard against wrap-around: 3 + MAX64 wraps to 2, so a plain sum
  // would put the end before the start.
  const Case cases[] = {
      {2, 3, {2, 3, 4}},  {8, 5, {8, 9}}, {10, 1, {}},
      {11, 4, {}},        {0, 0, {}},     {3, MAX64, {3, 4, 5, 6, 7, 8, 9}},
      {MAX64 - 1, 5, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "from " << c.from << " length " << c.length);
    EXPECT_EQ(read_area(data, c.from, c.length), c.expected);
  }
}

TEST(ReadArea, TexelAndPaletteAreasOfARecord) {
  testing::ArchiveBuilder builder;
  // The third area, {6}, must show up in neither read.
  builder.block(0x33, {1, 2, 3}, {4, 5}, {6});
  const Bytes data = builder.build();
  const auto rec = scan_texture_blocks(data).at(0);
  EXPECT_EQ(read_texel_area(data, rec), (Bytes{1, 2, 3}));
  EXPECT_EQ(read_palette_area(data, rec), (Bytes{4, 5}));
}

TEST(WriteBytes, OverwritesGrowsAndAppends) {
  struct Case {
    std::uint64_t pos;
    Bytes bytes;
    std::size_t size_after;
    std::size_t written_at;  // where the new bytes land
  };
  // A position past the end appends: two bytes at 150 land at 100 and give size 102. Writing four
  // bytes at 98 overwrites two and adds two.
  const Case cases[] = {
      {10, {0xA1, 0xA2}, 100, 10},
      {98, {0xA1, 0xA2}, 100, 98},
      {98, {0xA1, 0xA2, 0xA3, 0xA4}, 102, 98},
      {100, {0xA1, 0xA2}, 102, 100},
      {150, {0xA1, 0xA2}, 102, 100},
      {MAX64, {0xA1}, 101, 100},
      {5, {}, 100, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.bytes.size() << " bytes at " << c.pos);
    Bytes data = counting(100);
    write_bytes(data, c.pos, c.bytes);
    ASSERT_EQ(data.size(), c.size_after);
    Bytes expected = counting(100);
    expected.resize(std::max<std::size_t>(100, c.written_at + c.bytes.size()));
    std::copy(c.bytes.begin(), c.bytes.end(), expected.begin() + static_cast<std::ptrdiff_t>(c.written_at));
    EXPECT_EQ(data, expected);
  }
}

}  // namespace
}  // namespace quibor
