#pragma once
// A ROM image shaped like a HeartGold cartridge's, made in code: a thousand NARCs in a/N/N/N of
// members that are no particle archives, two NARCs holding 645 particle archives between them
// (a/0/2/9 and a/0/6/9), `loose` loose ones in data/effect (a hundred unless told), and the rest
// filler files, to `total_bytes` in all.
#include <cstddef>

#include "archive/bytes.h"

namespace quibor::bench {

inline constexpr std::size_t LOOSE_ARCHIVES = 100;
inline constexpr std::size_t PARTICLE_ARCHIVES = 645 + LOOSE_ARCHIVES;

Bytes synthetic_game(std::size_t total_bytes, std::size_t loose = LOOSE_ARCHIVES);

}  // namespace quibor::bench
