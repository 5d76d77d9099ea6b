#pragma once
// Shared pieces of the fuzz targets: a reader that turns the fuzzer's bytes into parameters,
// a check that aborts with a message, and PNG helpers (checksum repair, a PNG built from
// parameters) so that mutations reach past libpng's CRC test.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "archive/bytes.h"

namespace quibor::fuzz {

// A broken promise of the code under test: the fuzzer must see a crash, the replay a failure.
#define FUZZ_CHECK(cond)                                                            \
  do {                                                                              \
    if (!(cond)) {                                                                  \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
      std::abort();                                                                 \
    }                                                                               \
  } while (0)

// Reads values from the front of the input; past its end every read gives zeros.
class FuzzInput {
 public:
  FuzzInput(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  std::uint8_t byte();
  std::uint16_t u16();
  std::uint32_t u32();
  // Up to n bytes (fewer when the input ends first).
  Bytes take(std::size_t n);
  // Everything not read yet.
  Bytes rest();
  std::size_t remaining() const { return size_ - pos_; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

// Recomputes the CRC of every complete chunk after the 8-byte signature, so a mutated chunk
// body is judged by its contents rather than thrown out at the checksum.
void fix_png_crcs(Bytes& png);

// A PNG made from parameters read from `in`: colour type and bit depth (mostly legal pairs,
// sometimes not), interlacing, a palette and a tRNS chunk of input-chosen lengths, and
// filtered rows from the input, zlib-compressed. Width and height are 1..64 unless given.
// When `plain_rgba8` is set, the PNG is colour type 6, depth 8, not interlaced, every row of
// filter 0, and `raw_rgba` receives the exact pixels it holds.
struct SynthPng {
  Bytes file;
  bool plain_rgba8 = false;
  bool plain_palette8 = false;  // colour type 3, depth 8, not interlaced, filter 0
  Bytes raw_pixels;             // the RGBA bytes or the indices of a plain PNG
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};
SynthPng synth_png(FuzzInput& in, std::optional<std::uint32_t> width = {},
                   std::optional<std::uint32_t> height = {});

}  // namespace quibor::fuzz
