#pragma once
// The search for the texture block magic " TPS", internal to src/archive. Every variant gives
// the first position in [from, limit) where the magic starts, or limit; the caller guarantees
// limit + 4 <= data.size(), so the bytes after a candidate always exist.
#include <cstdint>
#include <vector>

#include "archive/bytes.h"

namespace quibor::magic_search {

using Search = std::uint64_t (*)(ByteView data, std::uint64_t from, std::uint64_t limit);

// The variant this build and processor search with (see archive/fast_kernels.h); chosen once.
std::uint64_t find_magic(ByteView data, std::uint64_t from, std::uint64_t limit);

// memchr for the first byte, then the other three compared.
std::uint64_t find_bytewise(ByteView data, std::uint64_t from, std::uint64_t limit);

// Every variant this build and processor run, the bytewise one first, for tests that compare
// them.
std::vector<Search> searches_for_this_cpu();

}  // namespace quibor::magic_search
