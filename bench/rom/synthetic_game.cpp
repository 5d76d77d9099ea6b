/*
 * Builds a repeatable ROM image for the benchmarks. Seeded noise fills textures, overlays and
 * filler members; textures are packed into archives, archives into NARCs or loose files, and a ROM
 * builder joins them. Filler member size is worked out last from the space the archives are
 * estimated to take, so the total is approximate.
 */
#include "synthetic_game.h"

#include <cstdio>
#include <string>

#include "archive/archive.h"
#include "support/archive_builder.h"
#include "support/narc_builder.h"
#include "support/rom_builder.h"

namespace quibor::bench {
namespace {

using namespace quibor::testing;

constexpr std::size_t FILLER_NARCS = 1000;
constexpr std::size_t FILLER_MEMBERS = 16;

// Bytes that look like nothing in particular: a linear congruential sequence.
Bytes noise(std::size_t n, std::uint32_t seed) {
  Bytes out(n);
  std::uint32_t x = seed * 2654435761u + 1;
  for (auto& b : out) {
    // Wraps modulo 2^32. The low bits of such a sequence repeat quickly, so the top byte is taken.
    x = x * 1664525u + 1013904223u;
    b = static_cast<std::uint8_t>(x >> 24);
  }
  if (n >= 4) out[0] = 'N' ^ 0x20;  // never " APS" nor "NARC"
  return out;
}

// About 16 KiB of textures, as a typical particle archive of the game holds.
Bytes particle_archive(std::uint32_t seed) {
  ArchiveBuilder b;
  // Sizes match the formats: 64 x 64 at 4 bits is 2048 bytes, and 16 two-byte colours make 32.
  b.block(make_tex_param(TextureFormat::pltt16, 64, 64), noise(2048, seed), noise(32, seed + 1))
      .block(make_tex_param(TextureFormat::pltt256, 64, 64), noise(4096, seed + 2), noise(512, seed + 3))
      .block(make_tex_param(TextureFormat::a3i5, 64, 64), noise(4096, seed + 4), noise(64, seed + 5))
      .block(make_tex_param(TextureFormat::pltt4, 128, 128), noise(4096, seed + 6), noise(8, seed + 7))
      .padding(1024, 0);
  return as_particle_archive(b.build());
}

// One archive uses seeds `seed` to `seed + 7`, so steps of 8 keep archives from sharing noise.
Bytes narc_of_archives(std::size_t count, std::uint32_t seed) {
  NarcBuilder narc;
  for (std::size_t i = 0; i < count; ++i)
    narc.member(particle_archive(seed + static_cast<std::uint32_t>(i) * 8));
  return narc.build();
}

// 29 gives a/0/2/9; from 1000 on, paths would repeat.
std::string digits_path(std::size_t n) {
  return "a/" + std::to_string(n / 100 % 10) + "/" + std::to_string(n / 10 % 10) + "/" +
         std::to_string(n % 10);
}

}  // namespace

Bytes synthetic_game(std::size_t total_bytes, std::size_t loose) {
  RomBuilder rom;
  rom.overlay(noise(600 * 1024, 1)).overlay(noise(200 * 1024, 2));
  rom.file("a/0/2/9", narc_of_archives(400, 1000)).file("a/0/6/9", narc_of_archives(245, 9000));
  for (std::size_t i = 0; i < loose; ++i)
    rom.file("data/effect/e" + std::to_string(i) + ".spa",
             particle_archive(20000 + static_cast<std::uint32_t>(i) * 8));
  const std::size_t used = 1024 * 1024 + 645 * 17 * 1024 + loose * 17 * 1024;
  // With 128 MiB and 100 loose archives, 120200192 / 16000 gives 7512 bytes. The test avoids
  // unsigned wraparound.
  const std::size_t member = total_bytes > used ? (total_bytes - used) / (FILLER_NARCS * FILLER_MEMBERS) : 64;
  for (std::size_t n = 0; n < FILLER_NARCS; ++n) {
    if (n == 29 || n == 69) continue;  // a/0/2/9 and a/0/6/9
    NarcBuilder narc;
    for (std::size_t m = 0; m < FILLER_MEMBERS; ++m)
      narc.member(noise(member, static_cast<std::uint32_t>(n * FILLER_MEMBERS + m)));
    rom.file(digits_path(n), narc.build());
  }
  return rom.build();
}

}  // namespace quibor::bench
