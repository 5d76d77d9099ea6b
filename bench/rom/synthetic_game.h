#pragma once
// A ROM image shaped like a HeartGold cartridge's, made in code: a thousand NARCs in a/N/N/N of
// members that are no particle archives, two NARCs holding 645 particle archives between them
// (a/0/2/9 and a/0/6/9), a hundred loose ones in data/effect, and the rest filler files, to
// `total_bytes` in all.
#include <cstddef>

#include "archive/bytes.h"

namespace quibor::bench {

inline constexpr std::size_t PARTICLE_ARCHIVES = 645 + 100;

Bytes synthetic_game(std::size_t total_bytes);

}  // namespace quibor::bench
