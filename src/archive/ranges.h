#pragma once
// Checks on the byte ranges a container's table gives its members or files.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "archive/bytes.h"

namespace quibor {

// Two entries of a table that share bytes: first < second, and [begin, end) of what they share.
struct Overlap {
  std::size_t first = 0;
  std::size_t second = 0;
  std::uint64_t begin = 0;
  std::uint64_t end = 0;
};

// The overlap met first in order of position among the non-empty ranges (a tie in position goes
// by index); nothing when no two share a byte. Two entries sharing bytes could not be changed
// one at a time, so the container readers refuse them.
std::optional<Overlap> find_overlap(const std::vector<ByteRange>& ranges);

}  // namespace quibor
