/*
 * Sorts the indexes of the non-empty ranges by position and compares neighbours, so the caller's
 * list keeps its order.
 */
#include "archive/ranges.h"

#include <algorithm>

namespace quibor {

std::optional<Overlap> find_overlap(const std::vector<ByteRange>& ranges) {
  std::vector<std::size_t> order;
  for (std::size_t i = 0; i < ranges.size(); ++i) {
    if (ranges[i].end > ranges[i].begin) order.push_back(i);
  }
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return ranges[a].begin != ranges[b].begin ? ranges[a].begin < ranges[b].begin : a < b;
  });
  // Neighbours suffice: up to the first overlap each range ends no later than the next begins, so
  // prev.end is the largest end yet.
  for (std::size_t k = 1; k < order.size(); ++k) {
    const ByteRange& prev = ranges[order[k - 1]];
    const ByteRange& next = ranges[order[k]];
    if (next.begin < prev.end) {
      return Overlap{std::min(order[k - 1], order[k]), std::max(order[k - 1], order[k]), next.begin,
                     std::min(prev.end, next.end)};
    }
  }
  return std::nullopt;
}

}  // namespace quibor
