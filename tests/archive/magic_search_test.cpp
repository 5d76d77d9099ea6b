/*
 * Compares every search this processor can run with the bytewise one on random data, taking the
 * bytewise answer as the right one for each start position.
 */
#include "archive/magic_search.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace quibor {
namespace {

// Data full of near misses (" T", " TP") with a few magics, searched from many starting points.
TEST(MagicSearch, EveryVariantFindsWhatTheBytewiseSearchFinds) {
  if (magic_search::searches_for_this_cpu().size() == 1)
    GTEST_SKIP() << "only the bytewise search runs in this build or on this processor";
  std::mt19937 random(3);
  const Bytes pieces[] = {{0x20}, {0x20, 0x54}, {0x20, 0x54, 0x50}, {0x20, 0x54, 0x50, 0x53}, {0x00}, {0x53}};
  for (int round = 0; round < 50; ++round) {
    Bytes data;
    while (data.size() < 3000) {
      const std::size_t pick = random() % 40;
      // The whole magic, piece 3, passes one time in eight, so about once in 320 steps, while the
      // other pieces come often and make the near misses.
      if (pick < 6 && (pick != 3 || random() % 8 == 0)) {
        data.insert(data.end(), pieces[pick].begin(), pieces[pick].end());
      } else {
        data.push_back(static_cast<std::uint8_t>(random()));
      }
    }
    // At least four bytes stay beyond limit, so a magic starting just before it is still whole in
    // the data.
    const std::uint64_t limit = data.size() - 4 - random() % 100;
    for (std::uint64_t from = 0; from < limit; from += 1 + random() % 97) {
      const std::uint64_t expected = magic_search::find_bytewise(data, from, limit);
      for (const auto search : magic_search::searches_for_this_cpu()) {
        ASSERT_EQ(search(data, from, limit), expected) << "round " << round << ", from " << from;
      }
    }
  }
}

}  // namespace
}  // namespace quibor
